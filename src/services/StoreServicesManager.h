#pragma once
// Connects the game to the platform's game services: sign-in (silent at start, then one
// interactive try), two leaderboards, sixteen achievements and the cloud copy of the save.
// Other parts reach it as IStoreServices::Current(). Callbacks of the clients arrive on the
// main thread; a callback that finds this component gone does nothing.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "IStoreServices.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/services/SavedGamesClient.h"

namespace vm {

class GameServicesClient;
class SavedGamesClient;

class StoreServicesManager : public Component, public IStoreServices {
  public:
    static constexpr std::string_view filename = "gamedata";
    static constexpr float kReadTimeout = 5.f;

    // Settings, assigned when the leaderboards and achievements are registered.
    std::string LEADERBOARD_TOTAL_DISTANCE_ID;
    std::string ACHIEVEMENT_DISTANCE_20000_ID;
    std::string ACHIEVEMENT_DISTANCE_60000_ID;
    std::string ACHIEVEMENT_DISTANCE_120000_ID;
    std::string ACHIEVEMENT_DISTANCE_200000_ID;
    std::string ACHIEVEMENT_DISTANCE_300000_ID;
    std::string ACHIEVEMENT_DISTANCE_420000_ID;
    std::string ACHIEVEMENT_DISTANCE_560000_ID;
    std::string ACHIEVEMENT_DISTANCE_720000_ID;
    std::string ACHIEVEMENT_DISTANCE_900000_ID;
    std::string ACHIEVEMENT_DISTANCE_1100000_ID;
    std::string LEADERBOARD_BEST_SCORE_ID;
    std::string ACHIEVEMENT_SCORE_1000_ID;
    std::string ACHIEVEMENT_SCORE_5000_ID;
    std::string ACHIEVEMENT_SCORE_10000_ID;
    std::string ACHIEVEMENT_SCORE_20000_ID;
    std::string ACHIEVEMENT_SCORE_50000_ID;
    std::string ACHIEVEMENT_ROCKET_PURCHASED_ID;

    struct Threshold {
        std::string StoreServicesManager::*id;
        int32_t requiredScore;
    };
    // Ascending, as they are reported.
    static const std::vector<Threshold>& DistanceAchievements();
    static const std::vector<Threshold>& ScoreAchievements();

    void Awake() override;
    void OnDestroy() override;

    // What happened so far (the report).
    struct Counts {
        int signIns = 0;      // sign-ins that succeeded
        int cloudReads = 0;   // reads started
        int cloudMerges = 0;  // reads whose data reached the save store
        int cloudWrites = 0;  // writes started
        int cloudSaved = 0;   // writes the client confirmed
        bool operator==(const Counts&) const = default;
    } counts;

    // IStoreServices.
    void SignIn() override;
    void SignOut() override;
    bool IsAuthenticated() override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    void ReportDistanceTravelled(int32_t distance) override;
    void ReportBestScore(int32_t score) override;
    void ReportRocketPurchased() override;
    void WriteCloudData() override;

    void SilentSignIn();
    void SignIn(std::function<void()> success, std::function<void()> failure);
    void ReportScore(const std::string& id, int32_t score);
    void ReportProgress(const std::string& id, int32_t score, int32_t requiredScore);

    // Cloud save.
    void ReadCloudData();
    void OnSavedGameOpenedForReading(SavedGameRequestStatus status, const SavedGameMetadata& game);
    void OnSavedGameDataRead(SavedGameRequestStatus status, const std::vector<uint8_t>& data);
    void OnSavedGameOpenedForWriting(SavedGameRequestStatus status, const SavedGameMetadata& game);
    void OnSavedGameWritten(SavedGameRequestStatus status, const SavedGameMetadata& game);

    // The played time a write stores: the stored total plus one minute, so a later copy
    // always has the longer played time and wins a conflict.
    static std::chrono::minutes NextPlayedTime(std::chrono::milliseconds stored);
    // "Saved game at " and the local date and time.
    static std::string Description();

  private:
    Routine LoadData();
    void ShowLoading();
    void CloseLoading();
    GameServicesClient* games() const;
    SavedGamesClient* savedGames() const;
    void OpenCloudGame(SavedGamesClient& saved,
                       void (StoreServicesManager::*onOpened)(SavedGameRequestStatus,
                                                              const SavedGameMetadata&));
};

}  // namespace vm
