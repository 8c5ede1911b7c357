#pragma once
// The day-night and weather controller. For now a stand-in whose start-up step only counts
// how often a cycle was restarted.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class ThemeController : public Component {
  public:
    static inline Ref<ThemeController> Instance;

    int startUps = 0;

    void Awake() override;
    // The start-up step; the game controller runs it again at every new run.
    void Start() override { ++startUps; }
};

}  // namespace vm
