/*
 * Keeps one rewarded video loaded and routes its outcome either to an extra life or to the aura
 * wallet. Awake initialises the ad client, whose callback starts the first load. Show then records
 * what the video is for and plays it, and the handlers read that purpose to choose the credit or
 * the alert. Closing a video starts the next load, so the cycle repeats.
 */
#include "AdsManager.h"

#include "menus/UIController.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/AdsClient.h"
#include "platform/services/Services.h"
#include "progress/ShopController.h"
#include "run/GameController.h"

namespace vm {

namespace {
UIController* Ui() {
    return UIController::Instance.Get();
}
void EndRunWith(const char* alert) {
    if (auto* ui = Ui()) {
        ui->ShowFinalScoreUI();
        ui->ShowAlertPanel(alert);
    }
}
void Alert(const char* text) {
    if (auto* ui = Ui()) ui->ShowAlertPanel(text);
}
}  // namespace

void AdsManager::Awake() {
    if (Instance && Instance.Get() != this)
        Destroy(&gameObject());
    else
        Instance = this;
    // The hook looks the manager up when it runs instead of holding `this`; with no manager it
    // ends the run with an alert.
    UIController::extraLifeAd = [] {
        if (auto* ads = AdsManager::Instance.Get())
            ads->ShowExtraLifeAd();
        else
            EndRunWith("Ad Failed to Load");
    };
    auto* client = Services::ads();
    if (!client) return;
    Ref<AdsManager> self(this);
    client->Initialize([self](const std::string&) {
        if (auto* a = self.Get()) {
            a->mobileAdsInitialized = true;
            a->CreateExtraLifeAd();
        }
    });
}

void AdsManager::OnDestroy() {
    // Only the registered instance clears the shared state, so destroying a duplicate leaves the
    // live manager's reference and hook in place.
    if (Instance.Get() == this) {
        Instance.Reset();
        UIController::extraLifeAd = nullptr;
    }
    extraLifeAd.reset();
}

void AdsManager::CreateExtraLifeAd() {
    auto* client = Services::ads();
    if (!mobileAdsInitialized || !client) return;
    // The previous video is dropped with its handlers.
    extraLifeAd = client->CreateRewardedVideo(EXTRA_LIFE_ID);
    extraLifeAd->LoadAd(AdRequest{});
    ++loads_;
    // Cleared for each new video, so a reward earned on the previous one cannot count for this
    // one.
    userShouldBeRewarded = false;
    Ref<AdsManager> self(this);
    extraLifeAd->OnUserEarnedReward.Add([self](RewardedVideo*, Reward) {
        if (auto* a = self.Get()) a->HandleUserEarnedReward();
    });
    extraLifeAd->OnAdFailedToShow.Add([self](RewardedVideo*, std::string) {
        if (auto* a = self.Get()) a->HandleFailedToShow();
    });
    extraLifeAd->OnAdClosed.Add([self](RewardedVideo*) {
        if (auto* a = self.Get()) a->HandleAdClosed();
    });
}

// Returns true only when a loaded video was started. Otherwise it requests a fresh one and returns
// false, so the caller reports the failure now and a later try may find a video ready.
bool AdsManager::Show(Purpose purpose) {
    if (extraLifeAd && extraLifeAd->IsLoaded()) {
        // Must be set before Show, because the handlers pick their path from it.
        purpose_ = purpose;
        ++shows_;
        extraLifeAd->Show();
        return true;
    }
    CreateExtraLifeAd();
    return false;
}

void AdsManager::ShowExtraLifeAd() {
    if (!mobileAdsInitialized) {
        EndRunWith("Unable to Connect");
        return;
    }
    if (!Show(Purpose::ExtraLife)) EndRunWith("Ad Failed to Load");
}

void AdsManager::ShowAuraAd() {
    if (!mobileAdsInitialized) {
        Alert("Unable to Connect");
        return;
    }
    if (!Show(Purpose::Aura)) Alert("Ad Failed to Load");
}

void AdsManager::HandleUserEarnedReward() {
    userShouldBeRewarded = true;
    ++rewards_;
    // The aura path returns early: falling through would force the game state and revive a player
    // who only asked for auras.
    if (purpose_ == Purpose::Aura) {
        if (auto* shop = ShopController::Instance.Get()) shop->AddAuraAndSave(kAuraReward);
        return;
    }
    if (auto* ui = Ui()) ui->ForceUIState(UIState::game);
    if (auto* game = GameController::Instance.Get()) game->RevivePlayer();
}

void AdsManager::HandleFailedToShow() {
    if (purpose_ == Purpose::Aura)
        Alert("Ad Failed to Show");
    else
        EndRunWith("Ad Failed to Show");
}

// The flag is tested before CreateExtraLifeAd clears it; in the opposite order a completed video
// would be reported as not completed.
void AdsManager::HandleAdClosed() {
    if (!userShouldBeRewarded) {
        if (purpose_ == Purpose::Aura)
            Alert("Ad Not Completed");
        else
            EndRunWith("Ad Not Completed");
    }
    purpose_ = Purpose::ExtraLife;
    CreateExtraLifeAd();
}

}  // namespace vm
