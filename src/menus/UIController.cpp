#include "menus/UIController.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "run/GameController.h"
#if __has_include("scoring/ScoreController.h")
#include "scoring/ScoreController.h"
#define VM_HAS_SCORE 1
#endif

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
#ifdef VM_HAS_SCORE
    if (auto* s = ScoreController::Instance.Get()) distance = s->data.distanceTravelled;
#endif
    Log::Debug(std::string(decision) + " at distance " + std::to_string(distance));
#ifdef VM_HAS_SCORE
    if (auto* s = ScoreController::Instance.Get()) s->UpdateFinalScore();
#endif
    if (autoRestart)
        Invoke(kRestartDelay, [] {
            if (auto* g = GameController::Instance.Get()) g->Restart();
        });
}

void UIController::ShowReviveUI() {
    ++reviveOffers;
    CloseRun("revive offer");
}

void UIController::ShowFinalScoreUI() {
    ++finalScores;
    CloseRun("final score");
}

void UIController::SetFinalScoreText(const PerGameData& record, bool newBest) {
    Log::Debug("final score " + std::to_string(record.finalScore) + (newBest ? " (new best)" : ""));
}

}  // namespace vm
