/*
 * Plays rewarded videos on timers: initialisation, loads and events are posted to the shared
 * ServiceQueue, while Tick counts down the video on screen. Initialize has to complete before
 * LoadAd can fill a video; Show then hands a loaded one to Start, and Finish ends it from either
 * Tick or Close. Only a weak pointer to the playing video is kept, so dropping its last owner also
 * ends playback.
 */
#include "LocalAds.h"

#include "../core/Log.h"

namespace vm {

class LocalAds::Video final : public RewardedVideo, public std::enable_shared_from_this<Video> {
  public:
    Video(LocalAds& owner, std::string unit) : owner_(owner), unit_(std::move(unit)) {}

    void LoadAd(const AdRequest&) override {
        if (loading_ || loaded_) return;
        // A load asked for before initialisation completes is dropped, not remembered, so the
        // caller has to ask again. Offline stops here too, as initialised_ is never set in that
        // mode.
        if (!owner_.initialised_ || owner_.mode_ == ServicesMode::NoAds) return;  // never fills
        loading_ = true;
        std::weak_ptr<Video> self = weak_from_this();
        owner_.queue_.Post(kLoadSeconds + owner_.delay_, [self] {
            if (auto v = self.lock()) {
                v->loading_ = false;
                v->loaded_ = true;
            }
        });
    }
    bool IsLoaded() const override { return loaded_; }
    void Show() override {
        // One video plays at a time. A loaded video refused because another is on screen stays
        // loaded and can be shown later.
        if (!loaded_ || owner_.playing()) {
            Raise([](Video& v) { v.OnAdFailedToShow.Raise(&v, "The ad is not ready to show"); });
            return;
        }
        loaded_ = false;  // a video shows once
        owner_.Start(std::static_pointer_cast<Video>(shared_from_this()));
    }

    // Raises an event later on the main thread, unless the video has been dropped. The
    // events come from the player's own screen, so a slow network does not delay them.
    template <typename F>
    void Raise(F f) {
        std::weak_ptr<Video> self = weak_from_this();
        owner_.queue_.Post(0.f, [self, f] {
            if (auto v = self.lock()) f(*v);
        });
    }

  private:
    LocalAds& owner_;
    std::string unit_;
    bool loading_ = false;
    bool loaded_ = false;
};

LocalAds::LocalAds(ServicesMode mode, ServiceQueue& queue, float delay)
    : mode_(mode), queue_(queue), delay_(delay) {}

void LocalAds::Initialize(std::function<void(const std::string&)> done) {
    if (mode_ == ServicesMode::Offline) {
        Log::Debug("Ads: no connection; the client does not initialise");
        return;
    }
    queue_.Post(kInitialiseSeconds + delay_, [this, done = std::move(done)] {
        initialised_ = true;
        if (done) done("Ready");
    });
}

std::shared_ptr<RewardedVideo> LocalAds::CreateRewardedVideo(const std::string& adUnitId) {
    return std::make_shared<Video>(*this, adUnitId);
}

void LocalAds::Start(const std::shared_ptr<Video>& video) {
    playing_ = video;
    left_ = kPlaySeconds;
    if (onVideoStarted) onVideoStarted();
}

void LocalAds::Tick(float unscaledDelta) {
    if (!playing()) return;
    left_ -= unscaledDelta;
    if (left_ <= 0) Finish(true);
}

void LocalAds::Close() {
    if (playing()) Finish(false);
}

void LocalAds::Finish(bool rewarded) {
    auto video = playing_.lock();
    // Cleared before the events are posted, so playing() is already false when their handlers run;
    // the local shared pointer keeps the video alive until both are posted.
    playing_.reset();
    left_ = 0;
    if (!video) return;
    // The reward is reported before the close of the same video.
    if (rewarded)
        video->Raise([](Video& v) { v.OnUserEarnedReward.Raise(&v, Reward{"Reward", 1}); });
    video->Raise([](Video& v) { v.OnAdClosed.Raise(&v); });
}

}  // namespace vm
