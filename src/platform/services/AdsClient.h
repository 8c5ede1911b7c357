#pragma once
// The platform's mobile advertising: initialisation and rewarded videos. Events and
// callbacks arrive on the main thread, never from inside the call that caused them. A
// video that is dropped (its last owner lets go) raises no further events.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Event.h"

namespace vm {

struct AdRequest {};  // a default request: no targeting, no extras

struct Reward {
    std::string type;
    double amount = 0;
};

class RewardedVideo {
  public:
    virtual ~RewardedVideo() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    // Raised with the video as sender.
    Event<RewardedVideo*, Reward> OnUserEarnedReward;
    Event<RewardedVideo*, std::string> OnAdFailedToShow;
    Event<RewardedVideo*> OnAdClosed;
};

class AdsClient {
  public:
    virtual ~AdsClient() = default;
    // `done` receives the client's status text, which callers may ignore.
    virtual void Initialize(std::function<void(const std::string& status)> done) = 0;
    virtual std::shared_ptr<RewardedVideo> CreateRewardedVideo(const std::string& adUnitId) = 0;
};

}  // namespace vm
