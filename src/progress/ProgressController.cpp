/*
 * Works on the career record obtained from the store and puts its values on the screen. A run
 * enters through UpdateProgress, which changes the record first, then reports, redraws and asks
 * the store to write, so that each of these sees the new totals. The held pointer goes stale when
 * the store replaces its record; Start or ResetProgressData takes the new one.
 */
#include "ProgressController.h"

#include <string>

#include "SaveDataController.h"
#include "ShopController.h"
#include "platform/core/Scene.h"
#include "services/IStoreServices.h"

namespace vm {

void ProgressController::Awake() {
    if (Instance && Instance.Get() != this) {
        scene().Destroy(this);
        return;
    }
    Instance = Ref<ProgressController>(this);
}

void ProgressController::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

void ProgressController::Start() {
    if (auto* store = SaveDataController::Instance.Get()) data = store->GetProgressData();
    UpdateText();
}

bool ProgressController::UpdateProgress(const PerGameData& pg) {
    // Covers a run that arrives before Start has obtained a record. If there is still none, the
    // run is neither counted nor reported and the result is false.
    if (!data) Start();
    if (!data) return false;
    const bool result = data->UpdateData(pg);
    IStoreServices::Current().ReportBestScore(data->bestScore);
    IStoreServices::Current().ReportDistanceTravelled(data->totalDistance);
    UpdateText();
    if (auto* store = SaveDataController::Instance.Get()) store->WriteGameData();
    return result;
}

namespace {
void Set(const Ref<Text>& t, std::string s) {
    if (auto* p = t.Get()) p->text = std::move(s);
}
}  // namespace

void ProgressController::UpdateText() {
    auto* shop = ShopController::Instance.Get();
    if (auto* img = selectedRocket.Get(); img && shop) {
        img->sprite = shop->GetSelectedRocketImage();
        // Rockets share one drawing and differ by their tint, so the picture takes it too.
        if (const RocketTemplate* t = shop->GetSelectedRocket()) img->color = t->tint;
    }
    // The picture above needs only the wallet, so it is refreshed even without a career record.
    if (!data) return;
    Set(rankText, data->GetRank());
    if (shop) Set(rocketText, std::to_string(shop->GetUnlockedRocketsCount()));
    Set(bestScoreText, std::to_string(data->bestScore));
    Set(bestDistanceTravelledText, std::to_string(data->bestDistanceTravelled) + " m");
    Set(gamesPlayedText, std::to_string(data->gamesPlayed));
    Set(totalScoreText, std::to_string(data->totalScore));
    Set(totalDistanceText, std::to_string(data->totalDistance) + " m");
    Set(missilesDodgedText, std::to_string(data->missileDodged));
    Set(auraCollectedText, std::to_string(data->auraCollected));
    Set(rockSmashedText, std::to_string(data->rockSmashed));
    Set(nearDeathText, std::to_string(data->nearDeath));
}

void ProgressController::ResetProgressData() {
    auto* store = SaveDataController::Instance.Get();
    if (!store) return;
    store->ResetProgressData();
    // The store puts a new record object in place, so the old pointer would keep showing the
    // former values.
    data = store->GetProgressData();
    UpdateText();
    store->WriteGameData();
}

}  // namespace vm
