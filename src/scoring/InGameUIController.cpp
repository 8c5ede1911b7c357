#include "scoring/InGameUIController.h"

#include <cstdio>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "scoring/ScoreController.h"

namespace vm {

namespace {

// Writes without building a temporary string, so a redraw allocates nothing once the
// text's buffer has grown.
void WriteInt(Text& t, int value, const char* suffix) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%d%s", value, suffix);
    t.text.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

void InGameUIController::Awake() {
    if (auto* live = Instance.Get(); live && live != this) {
        scene().Destroy(&gameObject());
        return;
    }
    Instance = this;
}

void InGameUIController::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

void InGameUIController::Start() {
    Init();
}

void InGameUIController::Update() {
    // A second copy lives on until the end of its first frame; reading the distance there
    // too would move the floating labels on twice in that frame.
    if (Instance.Get() != this) return;
    UpdateScore();
}

void InGameUIController::Init() {
    prevScore = 0;
    if (auto* t = primaryScoreText.Get()) t->text = "0m";
    if (auto* t = secondaryScoreText.Get()) t->text = "0";
}

void InGameUIController::UpdateScore() {
    auto* score = ScoreController::Instance.Get();
    if (!score) return;
    const int d = score->ReturnDistanceTravelled();
    const int s = score->ReturnSecondaryScore();
    if (static_cast<float>(d) - prevScore > kRedrawStep) {
        if (auto* t = primaryScoreText.Get()) WriteInt(*t, d, " m");
        if (auto* t = secondaryScoreText.Get()) WriteInt(*t, s, "");
        prevScore = static_cast<float>(d);
    }
}

}  // namespace vm
