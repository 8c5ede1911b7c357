#include "services/ShareManager.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace vm {

void ShareManager::Awake() {
    if (auto* live = Instance.Get(); live && live != this) {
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

void ShareManager::ShareScore(int32_t score) {
    Log::Debug(ScoreText(score));
    Log::Debug("Share Btn Clicked!");
}

}  // namespace vm
