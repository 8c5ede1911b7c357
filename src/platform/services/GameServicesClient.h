#pragma once
// The platform's game services: the player's sign-in, leaderboards and achievements, and
// their own screens. Every completion callback arrives on the main thread, never from
// inside the call that started the request.
#include <cstdint>
#include <functional>
#include <string>

namespace vm {

class GameServicesClient {
  public:
    using Done = std::function<void(bool success)>;
    virtual ~GameServicesClient() = default;

    // Builds the client configuration (saved games on or off), initialises the client
    // with it and makes it the active social service. Called once before any request.
    virtual void Initialise(bool enableSavedGames) = 0;
    // Signs the player in; `silent` never shows a screen of the service.
    virtual void Authenticate(bool silent, Done done) = 0;
    // The platform's generic local-user sign-in (interactive).
    virtual void AuthenticateLocalUser(Done done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void SignOut() = 0;
    // The signed-in player's display name; empty when signed out.
    virtual std::string PlayerName() const = 0;

    virtual void ReportScore(const std::string& leaderboardId, int64_t score, Done done) = 0;
    // progress is a percentage; 100 unlocks the achievement.
    virtual void ReportProgress(const std::string& achievementId, double progress, Done done) = 0;

    virtual void ShowAchievementsUI() = 0;
    // All leaderboards.
    virtual void ShowLeaderboardUI() = 0;
};

}  // namespace vm
