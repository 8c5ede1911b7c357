#pragma once
// Game services kept on this computer: the player is the system account, the profile
// (sign-out, best leaderboard scores, achievement progress) lives in one small file in a
// folder of the data folder, and the services' screens are the game's own overlays.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GameServicesClient.h"
#include "ServiceQueue.h"
#include "Services.h"

namespace vm {

class LocalGameServices final : public GameServicesClient {
  public:
    // `folder` holds the profile; callbacks go through `queue` after `delay` seconds.
    LocalGameServices(std::string folder, ServicesMode mode, ServiceQueue& queue, float delay);
    ~LocalGameServices() override { Flush(); }

    // Writes the profile when it changed since the last write. Changes are written at most
    // once a frame: a run's end reports up to eighteen values.
    void Flush();

    void Initialise(bool enableSavedGames) override;
    void Authenticate(bool silent, Done done) override;
    void AuthenticateLocalUser(Done done) override;
    bool IsAuthenticated() const override { return signedIn_; }
    void SignOut() override;
    std::string PlayerName() const override { return signedIn_ ? player_ : std::string(); }
    void ReportScore(const std::string& leaderboardId, int64_t score, Done done) override;
    void ReportProgress(const std::string& achievementId, double progress, Done done) override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;

    // What the overlays show.
    double AchievementProgress(const std::string& id) const;
    bool HasScore(const std::string& leaderboardId) const;
    int64_t BestScore(const std::string& leaderboardId) const;
    bool savedGamesEnabled() const { return savedGames_; }

    // Open the overlays; set by the scene. Without them the request is only logged.
    std::function<void()> onShowAchievements;
    std::function<void()> onShowLeaderboards;
    // The service's sign-in screen: asks the player whether to sign in as `player` and
    // passes the answer on. Set by the scene; without it an interactive sign-in succeeds.
    std::function<void(const std::string& player, std::function<void(bool)> answer)> onAskSignIn;

    static constexpr const char* kProfileFile = "profile.json";

  private:
    void Load();
    void Save() { dirty_ = true; }
    void Answer(Done done, bool ok);
    void SignInNow(Done done, bool silent);
    void Finish(bool ok);
    void MarkSignedIn();

    std::string folder_;
    ServicesMode mode_;
    ServiceQueue& queue_;
    float delay_;
    std::string player_;
    bool signedIn_ = false;
    bool signedOut_ = false;  // remembered: a silent sign-in then fails
    bool savedGames_ = false;
    bool dirty_ = false;
    std::map<std::string, int64_t> scores_;
    std::map<std::string, double> achievements_;
    // Interactive sign-ins waiting for the player's answer (one screen answers them all).
    std::vector<Done> asking_;
};

}  // namespace vm
