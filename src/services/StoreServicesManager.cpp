/*
 * Signs the player in, reports scores and achievements, and copies the save to and from one cloud
 * saved game. Awake registers the component and tries a silent sign-in; success leads straight to
 * a cloud read, whose bytes go to SaveDataController. Reads and writes are chains of callbacks:
 * open the saved game, then read or commit, then log the result. The clients are fetched from
 * Services at each use, and reports and cloud transfers are dropped unless the player is signed
 * in.
 */
#include "StoreServicesManager.h"

#include <ctime>

#include "menus/UIController.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/GameServicesClient.h"
#include "platform/services/Services.h"
#include "progress/SaveDataController.h"

namespace vm {

using M = StoreServicesManager;

// Each entry pairs a threshold with a pointer to the member that holds the id. The table can
// therefore be static and built once, while the id itself is read from the instance through
// `this->*t.id` when a report is made.
const std::vector<M::Threshold>& M::DistanceAchievements() {
    static const std::vector<Threshold> table{
        {&M::ACHIEVEMENT_DISTANCE_20000_ID, 20000},
        {&M::ACHIEVEMENT_DISTANCE_60000_ID, 60000},
        {&M::ACHIEVEMENT_DISTANCE_120000_ID, 120000},
        {&M::ACHIEVEMENT_DISTANCE_200000_ID, 200000},
        {&M::ACHIEVEMENT_DISTANCE_300000_ID, 300000},
        {&M::ACHIEVEMENT_DISTANCE_420000_ID, 420000},
        {&M::ACHIEVEMENT_DISTANCE_560000_ID, 560000},
        {&M::ACHIEVEMENT_DISTANCE_720000_ID, 720000},
        {&M::ACHIEVEMENT_DISTANCE_900000_ID, 900000},
        {&M::ACHIEVEMENT_DISTANCE_1100000_ID, 1100000},
    };
    return table;
}

const std::vector<M::Threshold>& M::ScoreAchievements() {
    static const std::vector<Threshold> table{
        {&M::ACHIEVEMENT_SCORE_1000_ID, 1000},   {&M::ACHIEVEMENT_SCORE_5000_ID, 5000},
        {&M::ACHIEVEMENT_SCORE_10000_ID, 10000}, {&M::ACHIEVEMENT_SCORE_20000_ID, 20000},
        {&M::ACHIEVEMENT_SCORE_50000_ID, 50000},
    };
    return table;
}

GameServicesClient* M::games() const {
    return Services::games();
}
SavedGamesClient* M::savedGames() const {
    return Services::savedGames();
}

void M::Awake() {
    if (IStoreServices::registered() && &IStoreServices::Current() != this)
        scene().Destroy(static_cast<Component*>(this));
    else
        IStoreServices::Register(this);
    if (auto* g = games()) g->Initialise(true);
    SilentSignIn();
}

void M::OnDestroy() {
    IStoreServices::Unregister(this);
}

// A failed silent try falls back to SignIn(), which may ask the player. That one does nothing on
// failure, so the attempts end there.
void M::SilentSignIn() {
    auto* g = games();
    if (!g) return;
    Ref<M> self(this);
    g->Authenticate(true, [self](bool success) {
        auto* m = self.Get();
        if (!m) return;
        if (success) {
            ++m->counts.signIns;
            m->ReadCloudData();
        } else {
            m->SignIn();
        }
    });
}

void M::SignIn() {
    auto* g = games();
    if (!g) return;
    Ref<M> self(this);
    g->Authenticate(false, [self](bool success) {
        if (auto* m = self.Get(); m && success) {
            ++m->counts.signIns;
            m->ReadCloudData();
        }
    });
}

// Runs one of the two callbacks once the answer arrives, or `failure` at once when there is no
// client. Unlike the other sign-ins it neither counts the success nor starts a cloud read. Either
// callback may be empty.
void M::SignIn(std::function<void()> success, std::function<void()> failure) {
    auto* g = games();
    if (!g) {
        if (failure) failure();
        return;
    }
    Ref<M> self(this);
    g->AuthenticateLocalUser(
        [self, success = std::move(success), failure = std::move(failure)](bool ok) {
            if (!self) return;
            if (ok) {
                if (success) success();
            } else if (failure) {
                failure();
            }
        });
}

void M::SignOut() {
    // IsAuthenticated already checks that a client exists, so games() is used here without a null
    // test of its own.
    if (IsAuthenticated()) games()->SignOut();
}

bool M::IsAuthenticated() {
    auto* g = games();
    return g && g->IsAuthenticated();
}

namespace {
void SignInFailedAlert() {
    if (auto* ui = UIController::Instance.Get()) ui->ShowAlertPanel("Sign In Failed");
}
}  // namespace

void M::ShowAchievementsUI() {
    if (IsAuthenticated()) {
        games()->ShowAchievementsUI();
        return;
    }
    // The screen opens only after the sign-in succeeds. The callback asks Services for the client
    // again, since it can run much later than this call.
    SignIn(
        [] {
            if (auto* g = Services::games()) g->ShowAchievementsUI();
        },
        SignInFailedAlert);
}

void M::ShowLeaderboardUI() {
    if (IsAuthenticated()) {
        games()->ShowLeaderboardUI();
        return;
    }
    SignIn(
        [] {
            if (auto* g = Services::games()) g->ShowLeaderboardUI();
        },
        SignInFailedAlert);
}

void M::ReportScore(const std::string& id, int32_t score) {
    if (auto* g = games()) g->ReportScore(id, static_cast<int64_t>(score), [](bool) {});
}

void M::ReportProgress(const std::string& id, int32_t score, int32_t requiredScore) {
    // The threshold must be passed, not just reached: with 20000 required, 20000 reports nothing
    // and 20001 reports 100 percent. Partial progress is never sent.
    if (score <= requiredScore) return;
    if (auto* g = games()) g->ReportProgress(id, 100.0, [](bool) {});
}

void M::ReportDistanceTravelled(int32_t distance) {
    if (!IsAuthenticated()) return;
    ReportScore(LEADERBOARD_TOTAL_DISTANCE_ID, distance);
    // Each threshold passed is reported again on every call. A distance of 130000 reports 20000,
    // 60000 and 120000 and skips 200000 and above.
    for (const Threshold& t : DistanceAchievements())
        ReportProgress(this->*t.id, distance, t.requiredScore);
}

void M::ReportBestScore(int32_t score) {
    if (!IsAuthenticated()) return;
    ReportScore(LEADERBOARD_BEST_SCORE_ID, score);
    for (const Threshold& t : ScoreAchievements())
        ReportProgress(this->*t.id, score, t.requiredScore);
}

void M::ReportRocketPurchased() {
    if (!IsAuthenticated()) return;
    games()->ReportProgress(ACHIEVEMENT_ROCKET_PURCHASED_ID, 100.0, [](bool) {});
}

// ---- Cloud save

void M::ShowLoading() {
    if (auto* ui = UIController::Instance.Get()) ui->ShowLoading();
}

void M::CloseLoading() {
    if (auto* ui = UIController::Instance.Get()) ui->CloseLoading();
}

// Both cloud reads and writes start by opening the one saved game; the answer comes
// back to `onOpened` unless this controller is gone by then.
void M::OpenCloudGame(SavedGamesClient& saved,
                      void (M::*onOpened)(SavedGameRequestStatus, const SavedGameMetadata&)) {
    // The Ref is captured instead of `this`, and `onOpened` selects the read or write step that
    // continues the chain.
    Ref<M> self(this);
    saved.OpenWithAutomaticConflictResolution(
        std::string(filename), DataSource::ReadCacheOrNetwork,
        ConflictResolutionStrategy::UseLongestPlaytime,
        [self, onOpened](SavedGameRequestStatus s, const SavedGameMetadata& g) {
            if (auto* m = self.Get()) (m->*onOpened)(s, g);
        });
}

void M::ReadCloudData() {
    auto* saved = savedGames();
    if (!IsAuthenticated() || !saved) {
        Log::Debug("Authentication is Reuqired for Reading...");
        return;
    }
    OpenCloudGame(*saved, &M::OnSavedGameOpenedForReading);
    Log::Debug("Intiaiting Cloud Read...");
    // Counts the request, so a read whose opening later fails is still included.
    ++counts.cloudReads;
    StartRoutine(LoadData());
}

// Limits how long the loading screen stays up: it closes after kReadTimeout, 5 seconds, even if no
// answer came. The read is not cancelled, so data arriving later is still merged.
Routine M::LoadData() {
    ShowLoading();
    co_await Seconds{kReadTimeout};
    CloseLoading();
}

void M::OnSavedGameOpenedForReading(SavedGameRequestStatus status, const SavedGameMetadata& game) {
    if (status == SavedGameRequestStatus::Success) {
        if (auto* saved = savedGames()) {
            Ref<M> self(this);
            saved->ReadBinaryData(
                game, [self](SavedGameRequestStatus s, const std::vector<uint8_t>& bytes) {
                    if (auto* m = self.Get()) m->OnSavedGameDataRead(s, bytes);
                });
        }
        Log::Debug("Cloud Read Opened Successfully...");
    } else {
        Log::Debug(std::string("Opening Failed :") + SavedGameRequestStatusName(status));
        // No data step follows a failed opening, so the loading screen is closed here instead of
        // waiting for the timeout.
        CloseLoading();
    }
}

void M::OnSavedGameDataRead(SavedGameRequestStatus status, const std::vector<uint8_t>& data) {
    if (status == SavedGameRequestStatus::Success) {
        // A saved game that holds no bytes is a successful read with nothing to merge, so the
        // store is not called.
        if (!data.empty())
            if (auto* store = SaveDataController::Instance.Get()) {
                store->CloudReadSuccessful(data);
                ++counts.cloudMerges;
            }
        Log::Debug("Cloud Read Successful! byte array size" + std::to_string(data.size()));
    } else {
        Log::Debug(std::string("After Read Failed :") + SavedGameRequestStatusName(status));
    }
    // Reached on success and failure alike, usually ahead of the timeout in LoadData.
    CloseLoading();
}

void M::WriteCloudData() {
    auto* saved = savedGames();
    if (!IsAuthenticated() || !saved) {
        Log::Debug("Authentication is Reuqired for Writing...");
        return;
    }
    OpenCloudGame(*saved, &M::OnSavedGameOpenedForWriting);
    Log::Debug("Intiaiting Cloud Write...");
    ++counts.cloudWrites;
}

// The cast drops the part minute before one is added: 150000 ms is 2.5 minutes, becomes 2 and
// gives 3. The result is above the stored time even so, as UseLongestPlaytime in OpenCloudGame
// needs; zero gives 1.
std::chrono::minutes M::NextPlayedTime(std::chrono::milliseconds stored) {
    return std::chrono::duration_cast<std::chrono::minutes>(stored) + std::chrono::minutes(1);
}

std::string M::Description() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The format yields 19 characters for a four-digit year, well within the buffer.
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return std::string("Saved game at ") + buf;
}

void M::OnSavedGameOpenedForWriting(SavedGameRequestStatus status, const SavedGameMetadata& game) {
    auto* saved = savedGames();
    // Sign-in and client are checked again because either can change between the request and this
    // callback. The logged status can therefore read as a success when one of those checks stopped
    // the write.
    if (status != SavedGameRequestStatus::Success || !IsAuthenticated() || !saved) {
        Log::Debug(std::string("Writing Failed :") + SavedGameRequestStatusName(status));
        return;
    }
    SavedGameMetadataUpdate update;
    // Based on the played time of the copy just opened, so successive writes keep increasing it.
    update.playedTime = NextPlayedTime(game.totalTimePlayed);
    update.description = Description();
    // Taken now: the cloud gets the save data of the moment the game opened.
    std::vector<uint8_t> data;
    if (auto* store = SaveDataController::Instance.Get()) data = store->GameDataToByteArray();
    Ref<M> self(this);
    saved->CommitUpdate(game, update, data,
                        [self](SavedGameRequestStatus s, const SavedGameMetadata& g) {
                            if (auto* m = self.Get()) m->OnSavedGameWritten(s, g);
                        });
    Log::Debug("Cloud Write Opened Successfully...");
}

void M::OnSavedGameWritten(SavedGameRequestStatus status, const SavedGameMetadata&) {
    if (status == SavedGameRequestStatus::Success) {
        Log::Debug("Cloud Save Successful!");
        // Counted only on confirmation, so cloudSaved can lag behind cloudWrites while a commit is
        // pending or after one fails.
        ++counts.cloudSaved;
    } else
        Log::Debug(std::string("After Write Failed :") + SavedGameRequestStatusName(status));
}

}  // namespace vm
