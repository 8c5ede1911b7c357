/*
 * Each event call adds to one run record and passes through AddText to the label queue, whose
 * fading is driven by the distance getter. UpdateFinalScore sums the record and hands it to the
 * shop, progress and UI controllers; ShareFinalScore reuses that stored sum, so it must come
 * later. ResetRun starts over with a new record and queue.
 */
#include "scoring/ScoreController.h"

#include <cmath>

#include "menus/UIController.h"
#include "platform/core/Scene.h"
#include "progress/ProgressController.h"
#include "progress/ShopController.h"
#include "services/ShareManager.h"

namespace vm {

void ScoreController::Awake() {
    if (auto* live = Instance.Get(); live && live != this) {
        scene().Destroy(&gameObject());
        return;
    }
    Instance = this;
}

void ScoreController::Start() {
    ResetRun();
}

void ScoreController::OnDestroy() {
    // A rejected duplicate gets here too and must not clear the live copy's Instance.
    if (Instance.Get() == this) Instance.Reset();
}

void ScoreController::DistanceUpdate(float value) {
    // The cast truncates toward zero (999.9 -> 999, -0.5 -> 0).
    data.distanceTravelled = static_cast<int32_t>(value);
}

void ScoreController::RockUpdate() {
    data.rockSmashed += 1;
    AddText("rock smashed");
}

void ScoreController::AuraUpdate(int value) {
    data.auraCollected += value;
    AddText("aura");
}

void ScoreController::MissileUpdate() {
    data.missilesDodged += 1;
    AddText("missile");
}

void ScoreController::NearDeathUpdate(int count) {
    data.nearDeath += count;
    AddText("near death");  // a crash (-1) is labelled too
}

int ScoreController::ReturnDistanceTravelled() {
    if (textQueue) textQueue->Advance();
    return data.distanceTravelled;
}

int ScoreController::ReturnSecondaryScore() const {
    // 2 missiles, 3 auras, 1 rock and nearDeath -1 give 100 + 30 + 20 - 30 = 120.
    return kMissilePoints * data.missilesDodged + kAuraPoints * data.auraCollected +
           kRockPoints * data.rockSmashed + kNearDeathPoints * data.nearDeath;
}

void ScoreController::UpdateFinalScore() {
    // Comes first because the progress and UI calls below read finalScore from data.
    data.finalScore = ReturnSecondaryScore() + data.distanceTravelled;
    if (auto* shop = ShopController::Instance.Get()) shop->AddAuraAndSave(data.auraCollected);
    bool newBest = false;
    if (auto* progress = ProgressController::Instance.Get())
        newBest = progress->UpdateProgress(data);
    if (auto* ui = UIController::Instance.Get()) ui->SetFinalScoreText(data, newBest);
}

void ScoreController::ShareFinalScore() {
    if (auto* share = ShareManager::Instance.Get()) share->ShareScore(data.finalScore);
}

void ScoreController::ResetRun() {
    // Dropping a queue does not destroy its label objects, so they are cleared before it is
    // replaced.
    if (textQueue) textQueue->Clear();
    textQueue = std::make_unique<ScoreTextQueue>();
    data = PerGameData{};
}

void ScoreController::AddText(const char* label) {
    // Events can arrive before the first ResetRun (no list yet) or in a scene built
    // without a display; they still count, they just show no label.
    auto* container = parent.Get();
    if (!textQueue || !labelTemplate || !container) return;
    textQueue->Add(label, *labelTemplate, *container);
}

}  // namespace vm
