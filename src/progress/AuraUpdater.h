#pragma once
// A balance label that follows the wallet's announcements.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/UI.h"

namespace vm {

class AuraUpdater : public Component {
  public:
    Ref<Text> auraText;

    void Start() override;
    void UpdateAura(int32_t count);
};

}  // namespace vm
