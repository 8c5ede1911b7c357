#pragma once
// Rewarded videos without an ad network: a video becomes loaded a short time after its
// load starts, and showing it "plays" for a few seconds (the game's stand-in screen shows
// the countdown and a close button). Watching to the end earns the reward, then the video
// closes; closing it early only closes it.
#include <functional>
#include <memory>
#include <string>

#include "AdsClient.h"
#include "ServiceQueue.h"
#include "Services.h"

namespace vm {

class LocalAds final : public AdsClient {
  public:
    static constexpr float kInitialiseSeconds = 0.5f;
    static constexpr float kLoadSeconds = 1.f;
    static constexpr float kPlaySeconds = 5.f;

    // `delay`: extra seconds before the initialisation and every load finish (slow
    // services).
    LocalAds(ServicesMode mode, ServiceQueue& queue, float delay);

    void Initialize(std::function<void(const std::string&)> done) override;
    std::shared_ptr<RewardedVideo> CreateRewardedVideo(const std::string& adUnitId) override;

    // The video on screen, if any.
    bool playing() const { return playing_.lock() != nullptr; }
    float secondsLeft() const { return playing() ? left_ : 0.f; }
    // Advances the video on screen by real time.
    void Tick(float unscaledDelta);
    // The player closes the video on screen.
    void Close();

    // The stand-in screen opens when a video starts; set by the scene.
    std::function<void()> onVideoStarted;

  private:
    class Video;
    void Start(const std::shared_ptr<Video>& video);
    void Finish(bool rewarded);

    ServicesMode mode_;
    ServiceQueue& queue_;
    float delay_;
    bool initialised_ = false;
    std::weak_ptr<Video> playing_;
    float left_ = 0;
};

}  // namespace vm
