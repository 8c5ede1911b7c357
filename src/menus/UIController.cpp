#include "menus/UIController.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "run/GameController.h"
#include "scoring/InGameUIController.h"
#include "scoring/ScoreController.h"

namespace vm {

void UIController::Awake() {
    if (Instance && Instance.Get() != this) {
        Destroy(&gameObject());
        return;
    }
    Instance = this;
}

void UIController::CloseRun(const char* decision) {
    int distance = 0;
    if (auto* s = ScoreController::Instance.Get()) distance = s->data.distanceTravelled;
    Log::Debug(std::string(decision) + " at distance " + std::to_string(distance));
    if (auto* s = ScoreController::Instance.Get()) s->UpdateFinalScore();
    if (autoRestart) Invoke(kRestartDelay, [this] { StartGame(); });
}

void UIController::StartGame() {
    if (auto* g = GameController::Instance.Get()) g->Restart();
    if (auto* h = InGameUIController::Instance.Get()) h->Init();
}

void UIController::ShowReviveUI() {
    ++reviveOffers;
    CloseRun("revive offer");
}

void UIController::ShowFinalScoreUI() {
    ++finalScores;
    CloseRun("final score");
}

void UIController::ShowAlertPanel(std::string_view str) {
    alerts.emplace_back(str);
    Log::Debug("alert: " + std::string(str));
}

void UIController::ShowLoading() {
    if (loadingOpen) return;
    loadingOpen = true;
    ++loadingShown;
}

void UIController::CloseLoading() { loadingOpen = false; }

void UIController::SetFinalScoreText(const PerGameData& record, bool newBest) {
    Log::Debug("final score " + std::to_string(record.finalScore) + (newBest ? " (new best)" : ""));
}

}  // namespace vm
