#pragma once
// Shares a score as text. For now this is a stand-in that writes the share text to the
// debug log; the share sheet itself comes with the platform services.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class ShareManager : public Component {
  public:
    static inline Ref<ShareManager> Instance;

    std::string STORE_LINK;  // settings value, assigned when the game is registered

    void Awake() override;
    void OnDestroy() override;

    void ShareScore(int32_t score);
    // The text ShareScore shares.
    std::string ScoreText(int32_t score) const;
};

}  // namespace vm
