#pragma once
// Serves the one rewarded video of the game, the extra life, and keeps one video loaded
// ahead: a fresh one loads after every close (and whenever a show request finds none
// ready). The same video also pays the aura offer: watched to the end it credits
// kAuraReward auras to the wallet.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class RewardedVideo;

class AdsManager : public Component {
  public:
    static inline Ref<AdsManager> Instance;
    static constexpr int32_t kAuraReward = 500;

    // Settings, assigned when the game is registered with the ad network.
    std::string APP_ID;
    std::string EXTRA_LIFE_ID;

    bool mobileAdsInitialized = false;
    bool userShouldBeRewarded = false;
    std::shared_ptr<RewardedVideo> extraLifeAd;

    void Awake() override;
    void OnDestroy() override;

    void CreateExtraLifeAd();
    void ShowExtraLifeAd();
    // The aura offer's video: the reward goes to the wallet and the player stays where
    // they are; failures only show their alert.
    void ShowAuraAd();

    // Video loads started, videos shown and rewards earned so far (tests and the report).
    int loadsStarted() const { return loads_; }
    int videosShown() const { return shows_; }
    int rewardsEarned() const { return rewards_; }

  private:
    enum class Purpose { ExtraLife, Aura };
    void HandleUserEarnedReward();
    void HandleFailedToShow();
    void HandleAdClosed();
    bool Show(Purpose purpose);
    Purpose purpose_ = Purpose::ExtraLife;
    int loads_ = 0;
    int shows_ = 0;
    int rewards_ = 0;
};

}  // namespace vm
