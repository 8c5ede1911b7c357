#pragma once
// Hands a short text to other apps through the system's share sheet: the player's score
// with an invitation to download the game, or the invitation alone.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class ShareManager : public Component {
  public:
    static inline Ref<ShareManager> Instance;

    static constexpr const char* kSubject = "Velmora";
    static constexpr const char* kTitle = "An Odyssey Awaits";
    static constexpr const char* kMimeType = "text/plain";
    static constexpr const char* kChooserTitle = "Share";

    std::string STORE_LINK;  // settings value, assigned when the game is registered

    void Awake() override;
    void OnDestroy() override;

    void ShareScore(int32_t score);
    // Shares what ShareScore shares; no picture is attached.
    void ShareScreenshot(int32_t score);
    void ShareAppLink();

    std::string ScoreText(int32_t score) const;
    std::string InvitationText() const;

  private:
    void Share(const std::string& text);
};

}  // namespace vm
