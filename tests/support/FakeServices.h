#pragma once
// Scriptable stand-ins for the outside clients. Every request records itself and queues
// its answer; the test delivers answers when it wants (one at a time or all), so it can
// decide the order and what happens in between. Results and statuses are set per fake.
//
//   vm::test::FakeServices fake;          // installed into Services for its lifetime
//   fake.games.silentResult = false;      // the silent sign-in fails
//   ... build the scene ...
//   fake.DeliverAll();                    // every answer, and the answers they lead to
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/AdsClient.h"
#include "platform/services/GameServicesClient.h"
#include "platform/services/SavedGamesClient.h"
#include "platform/services/Services.h"
#include "platform/services/SystemBridge.h"

namespace vm::test {

class FakeCallbacks {
  public:
    void Push(std::function<void()> fn) { queue_.push_back(std::move(fn)); }
    size_t pending() const { return queue_.size(); }
    // Delivers the oldest answer; false when there is none.
    bool DeliverOne();
    // Delivers until nothing is pending (answers that lead to new requests included).
    int DeliverAll(int limit = 1000);
    void Drop() { queue_.clear(); }

  private:
    std::deque<std::function<void()>> queue_;
};

class FakeGameServices final : public GameServicesClient {
  public:
    explicit FakeGameServices(FakeCallbacks& q) : q_(q) {}
    bool silentResult = true, interactiveResult = true, localUserResult = true;
    bool signedIn = false;
    std::string player = "Tester";
    bool initialised = false, savedGamesEnabled = false;
    int silentCalls = 0, interactiveCalls = 0, localUserCalls = 0, signOutCalls = 0;
    int achievementsShown = 0, leaderboardsShown = 0;
    struct Score {
        std::string id;
        int64_t score;
    };
    struct Progress {
        std::string id;
        double progress;
    };
    std::vector<Score> scores;
    std::vector<Progress> progress;

    void Initialise(bool enableSavedGames) override {
        initialised = true;
        savedGamesEnabled = enableSavedGames;
    }
    void Authenticate(bool silent, Done done) override;
    void AuthenticateLocalUser(Done done) override;
    bool IsAuthenticated() const override { return signedIn; }
    void SignOut() override {
        ++signOutCalls;
        signedIn = false;
    }
    std::string PlayerName() const override { return signedIn ? player : std::string(); }
    void ReportScore(const std::string& id, int64_t score, Done done) override;
    void ReportProgress(const std::string& id, double p, Done done) override;
    void ShowAchievementsUI() override { ++achievementsShown; }
    void ShowLeaderboardUI() override { ++leaderboardsShown; }

  private:
    void Answer(bool ok, Done done, bool signIn);
    void SignInLater(const bool* result, Done done);
    FakeCallbacks& q_;
};

// One saved game in memory.
class FakeSavedGames final : public SavedGamesClient {
  public:
    explicit FakeSavedGames(FakeCallbacks& q) : q_(q) {}
    SavedGameRequestStatus openStatus = SavedGameRequestStatus::Success;
    SavedGameRequestStatus readStatus = SavedGameRequestStatus::Success;
    SavedGameRequestStatus commitStatus = SavedGameRequestStatus::Success;
    std::vector<uint8_t> stored;
    std::chrono::milliseconds storedPlayed{0};
    struct Commit {
        std::chrono::milliseconds playedTime;
        std::string description;
        std::vector<uint8_t> data;
    };
    std::vector<Commit> commits;  // successful ones
    int opens = 0, reads = 0;
    std::vector<std::string> openedNames;

    void OpenWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                             ConflictResolutionStrategy strategy,
                                             OpenDone done) override;
    void ReadBinaryData(const SavedGameMetadata& game, ReadDone done) override;
    void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      const std::vector<uint8_t>& data, CommitDone done) override;

  private:
    FakeCallbacks& q_;
};

class FakeVideo final : public RewardedVideo, public std::enable_shared_from_this<FakeVideo> {
  public:
    explicit FakeVideo(FakeCallbacks& q, std::string unit) : unit(std::move(unit)), q_(q) {}
    std::string unit;
    int loads = 0, shows = 0;
    bool loaded = false;

    void LoadAd(const AdRequest&) override { ++loads; }
    bool IsLoaded() const override { return loaded; }
    void Show() override { ++shows; }

    // What the ad network does: queued like every other answer.
    void FinishLoading() { loaded = true; }
    void EarnReward();
    void Close();
    void FailToShow();

  private:
    template <typename F>
    void Later(F f);
    FakeCallbacks& q_;
};

class FakeAds final : public AdsClient {
  public:
    explicit FakeAds(FakeCallbacks& q) : q_(q) {}
    bool initialiseAnswers = true;  // false: the client never reports back
    int initialiseCalls = 0;
    std::vector<std::shared_ptr<FakeVideo>> created;

    void Initialize(std::function<void(const std::string&)> done) override;
    std::shared_ptr<RewardedVideo> CreateRewardedVideo(const std::string& adUnitId) override;
    // The newest video, or null.
    FakeVideo* latest() const { return created.empty() ? nullptr : created.back().get(); }

  private:
    FakeCallbacks& q_;
};

class FakeSystemBridge final : public SystemBridge {
  public:
    std::vector<ShareRequest> shares;
    std::vector<std::string> urls;
    int quits = 0;
    void Share(const ShareRequest& r) override { shares.push_back(r); }
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    void Quit() override { ++quits; }
};

// All four, installed while this lives.
struct FakeServices {
    FakeCallbacks callbacks;
    FakeGameServices games{callbacks};
    FakeSavedGames saved{callbacks};
    FakeAds ads{callbacks};
    FakeSystemBridge system;

    FakeServices() { Services::Install(&games, &saved, &ads, &system); }
    ~FakeServices() {
        if (Services::games() == &games) Services::Uninstall();
    }
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    bool DeliverOne() { return callbacks.DeliverOne(); }
    int DeliverAll() { return callbacks.DeliverAll(); }
};

}  // namespace vm::test
