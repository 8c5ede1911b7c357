/*
 * Builds the share texts and passes them to the system bridge. The public share calls all end in
 * Share, which adds the fixed subject, title, type and chooser title. One instance stays
 * registered for the rest of the game to use.
 */
#include "services/ShareManager.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"
#include "platform/services/SystemBridge.h"

namespace vm {

void ShareManager::Awake() {
    if (auto* live = Instance.Get(); live && live != this) {
        // A duplicate destroys its object and returns, so the first instance stays registered.
        scene().Destroy(&gameObject());
        return;
    }
    Instance = this;
}

void ShareManager::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

std::string ShareManager::ScoreText(int32_t score) const {
    return "I have a score of " + std::to_string(score) +
           "\n\nVelmora\nCheck it out now! Download the game on Play Store\n" + STORE_LINK;
}

std::string ShareManager::InvitationText() const {
    return "A Beautiful Space Odyssey Awaits.\n Velmora \nDownload Now : " + STORE_LINK;
}

void ShareManager::Share(const std::string& text) {
    // Without a system bridge nothing is shared, yet the line below is logged either way.
    if (auto* bridge = Services::system())
        bridge->Share(ShareRequest{kSubject, kTitle, text, kMimeType, kChooserTitle});
    Log::Debug("Share Btn Clicked!");
}

void ShareManager::ShareScore(int32_t score) {
    Share(ScoreText(score));
}

void ShareManager::ShareScreenshot(int32_t score) {
    ShareScore(score);
}

void ShareManager::ShareAppLink() {
    Share(InvitationText());
}

}  // namespace vm
