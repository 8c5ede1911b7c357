// The desktop's local service clients: profile, saved games folder, video stand-in,
// system bridge and the callback queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Time.h"
#include "platform/services/DesktopSystemBridge.h"
#include "platform/services/LocalAds.h"
#include "platform/services/LocalFiles.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/LocalSavedGames.h"
#include "platform/services/ServiceQueue.h"
#include "support/TempDir.h"

using namespace vm;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Game time moves only through these helpers, so delays are exact.
struct Clock {
    ServiceQueue queue;
    // Game time is static and shared by every test in the process, so it is reset on both sides of
    // each test.
    Clock() { Time::Reset(); }
    ~Clock() { Time::Reset(); }
    // Moves the time first and then pumps, so a callback due exactly at the new time is delivered.
    // Advance(0) delivers what is already due without moving the time.
    void Advance(double seconds) {
        Time::time += seconds;
        queue.Pump(Time::time);
    }
    void Settle() {
        // A pump doesn't deliver what is posted during it, so a chain of callbacks needs one round
        // per link. The limit of 20 ends the loop when something is waiting for a later time,
        // which these zero-length steps never reach.
        for (int i = 0; i < 20 && queue.pending(); ++i) Advance(0);
    }
};

// A signed-out player with a saved games folder of their own. The order of the fields matters: the
// two clients are built from the queue, the folder and the sign-in state declared above them.
struct Cloud {
    Clock clock;
    test::TempDir dir;
    LocalGameServices games{dir.path() + "/services", ServicesMode::Default, clock.queue, 0};
    LocalSavedGames saved{dir.path() + "/cloud", games, clock.queue, 0};

    void SignIn() {
        games.Authenticate(false, nullptr);
        clock.Settle();
    }
    // Turns the callback request into a plain call by settling the queue before returning, while
    // the locals captured by reference are still alive. Conflicts are resolved by the longest
    // played time unless the caller chooses otherwise.
    SavedGameMetadata Open(
        SavedGameRequestStatus* status = nullptr,
        ConflictResolutionStrategy s = ConflictResolutionStrategy::UseLongestPlaytime) {
        SavedGameMetadata out;
        // Starting from an error means that an answer that never comes can't be taken for Success.
        // Read and Commit do the same.
        SavedGameRequestStatus st = SavedGameRequestStatus::InternalError;
        saved.OpenWithAutomaticConflictResolution(
            "gamedata", DataSource::ReadCacheOrNetwork, s,
            [&](SavedGameRequestStatus r, const SavedGameMetadata& m) {
                st = r;
                out = m;
            });
        clock.Settle();
        if (status) *status = st;
        return out;
    }
    std::vector<uint8_t> Read(const SavedGameMetadata& m,
                              SavedGameRequestStatus* status = nullptr) {
        std::vector<uint8_t> out;
        SavedGameRequestStatus st = SavedGameRequestStatus::InternalError;
        saved.ReadBinaryData(m, [&](SavedGameRequestStatus r, const std::vector<uint8_t>& b) {
            st = r;
            out = b;
        });
        clock.Settle();
        if (status) *status = st;
        return out;
    }
    // Commits with the fixed description "d", which the metadata test expects to read back. A
    // successful commit uses up the handle, so each further commit needs a new Open.
    SavedGameRequestStatus Commit(const SavedGameMetadata& m, std::chrono::milliseconds played,
                                  std::vector<uint8_t> data) {
        SavedGameRequestStatus st = SavedGameRequestStatus::InternalError;
        saved.CommitUpdate(m, {played, "d"}, data,
                           [&](SavedGameRequestStatus r, const SavedGameMetadata&) { st = r; });
        clock.Settle();
        return st;
    }
};

}  // namespace

TEST(ServiceQueue, DeliversByDueTimeThenPostingOrderAndNeverDuringThePumpThatPosted) {
    Clock c;
    std::vector<int> order;
    c.queue.Post(1.f, [&] { order.push_back(2); });
    c.queue.Post(0.f, [&] {
        order.push_back(1);
        // Posted while the pump at time 0 is running and due at once, yet it has to wait for the
        // next pump. Otherwise a callback that posts itself again could keep one pump running
        // forever.
        c.queue.Post(0.f, [&] { order.push_back(3); });
    });
    c.queue.Post(1.f, [&] { order.push_back(4); });
    c.Advance(0);
    EXPECT_EQ(order, (std::vector<int>{1}));
    // At 0.99 s only the nested post is delivered. The two posts due at 1 s follow in the next
    // step, 2 before 4, because equal due times keep their posting order.
    c.Advance(0.99);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    c.Advance(0.01);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4}));
}

TEST(LocalGameServices, SignInAnswersLaterAndSignOutIsRememberedForSilentSignIns) {
    Clock c;
    test::TempDir dir;
    const std::string folder = dir.path() + "/services";
    {
        LocalGameServices g(folder, ServicesMode::Default, c.queue, 0);
        int answers = 0;
        g.Authenticate(true, [&](bool ok) {
            EXPECT_TRUE(ok);
            ++answers;
        });
        EXPECT_FALSE(g.IsAuthenticated());  // the answer signs in, not the request
        c.Settle();
        EXPECT_EQ(answers, 1);
        EXPECT_TRUE(g.IsAuthenticated());
        EXPECT_FALSE(g.PlayerName().empty());
        g.SignOut();
        // Checked without settling the queue: a sign-out takes effect at once, unlike a sign-in.
        EXPECT_TRUE(g.PlayerName().empty());
    }
    // Both start at the opposite of the expected answer, so a callback that never runs fails the
    // test.
    bool silent = true, interactive = false;
    {
        // A second client on the same folder stands for a restart. It finds the sign-out stored
        // there, and so its silent sign-in is refused.
        LocalGameServices again(folder, ServicesMode::Default, c.queue, 0);
        again.Authenticate(true, [&](bool ok) { silent = ok; });
        c.Settle();
        EXPECT_FALSE(silent);
        again.Authenticate(false, [&](bool ok) { interactive = ok; });
        c.Settle();
        EXPECT_TRUE(interactive);
    }
    LocalGameServices third(folder, ServicesMode::Default, c.queue, 0);
    // `silent` is still false from the second client, so true can only come from this answer.
    third.Authenticate(true, [&](bool ok) { silent = ok; });
    c.Settle();
    EXPECT_TRUE(silent);  // the interactive sign-in cleared the remembered sign-out
}

TEST(LocalGameServices, AnInteractiveSignInAsksThePlayerOnceForEveryoneWaiting) {
    Clock c;
    test::TempDir dir;
    LocalGameServices g(dir.path(), ServicesMode::Default, c.queue, 0);
    int asked = 0;
    std::function<void(bool)> answer;
    // Keeps the callback instead of answering, so the test decides when the player makes the
    // choice.
    g.onAskSignIn = [&](const std::string& player, std::function<void(bool)> a) {
        EXPECT_FALSE(player.empty());
        ++asked;
        answer = std::move(a);
    };
    // Refusal comes first on purpose: once the player has accepted, they are signed in and a
    // second round would ask nothing.
    for (bool choice : {false, true}) {
        std::vector<bool> results;
        g.Authenticate(false, [&](bool ok) { results.push_back(ok); });
        // The second request comes in through the other entry point while the first is waiting.
        // Both must share one question and get the same answer.
        g.AuthenticateLocalUser([&](bool ok) { results.push_back(ok); });
        c.Settle();
        EXPECT_TRUE(results.empty());  // waiting for the player
        ASSERT_TRUE(answer);
        answer(choice);
        // Cleared so that the check in the next round proves a new question was asked and doesn't
        // find the old callback.
        answer = nullptr;
        c.Settle();
        EXPECT_EQ(results, (std::vector<bool>{choice, choice}));
        EXPECT_EQ(g.IsAuthenticated(), choice);
    }
    EXPECT_EQ(asked, 2);
    // Signed in, nothing is asked; silent sign-ins never ask.
    g.Authenticate(false, nullptr);
    // Signing out first makes the silent sign-in below one that is refused, the case where asking
    // the player would be tempting.
    g.SignOut();
    g.Authenticate(true, nullptr);
    c.Settle();
    EXPECT_EQ(asked, 2);
}

TEST(LocalGameServices, OfflineEverySignInFailsAndReportsAreRefused) {
    Clock c;
    test::TempDir dir;
    LocalGameServices g(dir.path(), ServicesMode::Offline, c.queue, 0);
    std::vector<bool> results;
    g.Authenticate(true, [&](bool ok) { results.push_back(ok); });
    g.Authenticate(false, [&](bool ok) { results.push_back(ok); });
    g.AuthenticateLocalUser([&](bool ok) { results.push_back(ok); });
    // The fourth answer belongs to the score report, which is refused like the sign-ins.
    g.ReportScore("board", 5, [&](bool ok) { results.push_back(ok); });
    c.Settle();
    EXPECT_EQ(results, (std::vector<bool>{false, false, false, false}));
    // A refused score isn't kept locally for later either.
    EXPECT_FALSE(g.HasScore("board"));
}

TEST(LocalGameServices, KeepsTheBestScoreAndHighestProgressAcrossRestarts) {
    Clock c;
    test::TempDir dir;
    {
        LocalGameServices g(dir.path(), ServicesMode::Default, c.queue, 0);
        g.Authenticate(false, nullptr);
        c.Settle();
        g.ReportScore("best", 900, nullptr);
        // The lower second reports, 400 after 900 and 0 after 100, must not replace the better
        // values.
        g.ReportScore("best", 400, nullptr);
        g.ReportProgress("ach", 100.0, nullptr);
        g.ReportProgress("ach", 0.0, nullptr);
        EXPECT_EQ(g.BestScore("best"), 900);
    }
    // The first client is gone by now, so these values come from the folder. They can be read
    // without signing in again.
    LocalGameServices g(dir.path(), ServicesMode::Default, c.queue, 0);
    EXPECT_EQ(g.BestScore("best"), 900);
    EXPECT_DOUBLE_EQ(g.AchievementProgress("ach"), 100.0);
    // An achievement that was never reported counts as zero progress.
    EXPECT_DOUBLE_EQ(g.AchievementProgress("other"), 0.0);
}

TEST(LocalGameServices, AnUnreadableProfileStartsANewOne) {
    Clock c;
    test::TempDir dir;
    { std::ofstream(dir.path() + "/profile.json") << "{ not json"; }
    LocalGameServices g(dir.path(), ServicesMode::Default, c.queue, 0);
    bool ok = false;
    g.Authenticate(true, [&](bool r) { ok = r; });
    c.Settle();
    // A silent sign-in succeeds, so the damaged profile is treated as new and not as one with a
    // remembered sign-out.
    EXPECT_TRUE(ok);
    EXPECT_FALSE(g.HasScore("best"));
}

TEST(LocalSavedGames, SignedOutEveryRequestIsAnAuthenticationError) {
    Cloud cloud;
    SavedGameRequestStatus s = SavedGameRequestStatus::Success;
    cloud.Open(&s);
    // Open starts its status at InternalError, so this value can only have come from the callback.
    EXPECT_EQ(s, SavedGameRequestStatus::AuthenticationError);
    EXPECT_STREQ(SavedGameRequestStatusName(s), "AuthenticationError");
}

TEST(LocalSavedGames, ANewGameIsEmptyAndACommitIsReadBackWithItsMetadata) {
    Cloud cloud;
    cloud.SignIn();
    SavedGameRequestStatus s;
    auto m = cloud.Open(&s);
    ASSERT_EQ(s, SavedGameRequestStatus::Success);
    EXPECT_EQ(m.totalTimePlayed, 0ms);
    // A game that was never committed reads as empty data with Success, so callers must tell
    // "nothing saved" by the size and not by the status.
    EXPECT_TRUE(cloud.Read(m, &s).empty());
    EXPECT_EQ(s, SavedGameRequestStatus::Success);
    EXPECT_EQ(cloud.Commit(m, 3min, {1, 2, 3}), SavedGameRequestStatus::Success);
    // A committed handle is closed.
    EXPECT_EQ(cloud.Commit(m, 4min, {9}), SavedGameRequestStatus::BadInputError);
    // The name is opened again because the first handle is used up and carries the metadata from
    // before the commit.
    auto again = cloud.Open();
    EXPECT_EQ(again.totalTimePlayed, 3min);
    EXPECT_EQ(again.description, "d");
    EXPECT_GT(again.lastModifiedTimestamp, 0);
    EXPECT_EQ(cloud.Read(again), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(cloud.saved.Heads("gamedata").size(), 1u);
    // Superseded versions go one commit later.
    ASSERT_EQ(cloud.Commit(cloud.Open(), 5min, {4}), SavedGameRequestStatus::Success);
    ASSERT_EQ(cloud.Commit(cloud.Open(), 6min, {5}), SavedGameRequestStatus::Success);
    // Three commits have been made and two versions remain: {5} and the one it replaced, {4}. The
    // first data, {1, 2, 3}, was kept through the commit of {4} and removed by the commit of {5}.
    EXPECT_EQ(cloud.saved.Versions("gamedata").size(), 2u);
    EXPECT_EQ(cloud.Read(cloud.Open()), (std::vector<uint8_t>{5}));
}

TEST(LocalSavedGames, AConflictKeepsTheLongestPlayedTimeAndRemovesTheLoser) {
    struct Case {
        std::chrono::milliseconds first, second;
        uint8_t winner;
    };
    // The winner is the byte the winning writer stored: 5 against 3 minutes keeps the first
    // writer's 1, and 3 against 5 keeps the second's 2. With equal times of 4 minutes the later
    // commit wins.
    for (const Case& c : {Case{5min, 3min, 1}, Case{3min, 5min, 2}, Case{4min, 4min, 2}}) {
        Cloud cloud;
        cloud.SignIn();
        auto base = cloud.Open();
        ASSERT_EQ(cloud.Commit(base, 1min, {0}), SavedGameRequestStatus::Success);
        // Two writers open the same version and both commit: a conflict.
        auto a = cloud.Open();
        auto b = cloud.Open();
        ASSERT_EQ(cloud.Commit(a, c.first, {1}), SavedGameRequestStatus::Success);
        ASSERT_EQ(cloud.Commit(b, c.second, {2}), SavedGameRequestStatus::Success);
        // Both commits succeed and neither replaces the other, so the game has two current
        // versions until someone opens it.
        EXPECT_EQ(cloud.saved.Heads("gamedata").size(), 2u);
        // The conflict is settled here, by the open and not by the commits. Afterwards a single
        // head is left.
        auto opened = cloud.Open();
        EXPECT_EQ(cloud.Read(opened), (std::vector<uint8_t>{c.winner}))
            << c.first.count() << " vs " << c.second.count();
        EXPECT_EQ(cloud.saved.Heads("gamedata").size(), 1u);
    }
}

TEST(LocalSavedGames, AVersionOpenedJustBeforeACommitCanStillBeRead) {
    Cloud cloud;
    cloud.SignIn();
    ASSERT_EQ(cloud.Commit(cloud.Open(), 1min, {1}), SavedGameRequestStatus::Success);
    auto reader = cloud.Open();
    ASSERT_EQ(cloud.Commit(cloud.Open(), 2min, {2}), SavedGameRequestStatus::Success);
    SavedGameRequestStatus s;
    // The reader's handle still names the version that the second commit replaced. It reads {1}
    // and not the newer {2}, because a replaced version stays until the commit after that.
    EXPECT_EQ(cloud.Read(reader, &s), (std::vector<uint8_t>{1}));
    EXPECT_EQ(s, SavedGameRequestStatus::Success);
}

TEST(LocalSavedGames, BadNamesAndOversizedDataAreRefused) {
    Cloud cloud;
    cloud.SignIn();
    SavedGameRequestStatus s = SavedGameRequestStatus::Success;
    // Called directly, as the helper uses a fixed name. The name here would lead out of the folder
    // if it were used as a path.
    cloud.saved.OpenWithAutomaticConflictResolution(
        "../escape", DataSource::ReadCacheOrNetwork, ConflictResolutionStrategy::UseLongestPlaytime,
        [&](SavedGameRequestStatus r, const SavedGameMetadata&) { s = r; });
    cloud.clock.Settle();
    EXPECT_EQ(s, SavedGameRequestStatus::BadInputError);
    auto m = cloud.Open();
    // One byte over the limit. The refusal must come before anything is written, so no version
    // exists afterwards.
    EXPECT_EQ(cloud.Commit(m, 1min, std::vector<uint8_t>(LocalSavedGames::kMaxDataBytes + 1)),
              SavedGameRequestStatus::BadInputError);
    EXPECT_TRUE(cloud.saved.Versions("gamedata").empty());
}

TEST(LocalSavedGames, TwoInstallationsSharingTheFolderSeeEachOthersCommits) {
    Cloud a;
    a.SignIn();
    // The second installation has its own profile folder and so its own sign-in. Only the cloud
    // folder is shared.
    LocalGameServices otherGames(a.dir.path() + "/other", ServicesMode::Default, a.clock.queue, 0);
    LocalSavedGames other(a.dir.path() + "/cloud", otherGames, a.clock.queue, 0);
    otherGames.Authenticate(false, nullptr);
    a.clock.Settle();
    ASSERT_EQ(a.Commit(a.Open(), 1min, {7, 7}), SavedGameRequestStatus::Success);
    std::vector<uint8_t> seen;
    other.OpenWithAutomaticConflictResolution(
        "gamedata", DataSource::ReadCacheOrNetwork, ConflictResolutionStrategy::UseLongestPlaytime,
        [&](SavedGameRequestStatus, const SavedGameMetadata& m) {
            // The read is requested from inside the open's answer, so it arrives a pump later;
            // Settle runs as many rounds as that takes.
            other.ReadBinaryData(
                m, [&](SavedGameRequestStatus, const std::vector<uint8_t>& b) { seen = b; });
        });
    a.clock.Settle();
    EXPECT_EQ(seen, (std::vector<uint8_t>{7, 7}));
}

TEST(LocalSavedGames, AStrayOrDamagedFileInTheFolderIsIgnored) {
    Cloud cloud;
    cloud.SignIn();
    ASSERT_EQ(cloud.Commit(cloud.Open(), 2min, {4}), SavedGameRequestStatus::Success);
    // The two files below imitate a version with a damaged header and a write that was cut off.
    // The first has a much higher number than the real commit, so choosing the highest number
    // without checking the contents would pick it.
    const std::string folder = cloud.saved.PlayerFolder();
    { std::ofstream(folder + "/gamedata.0000000099.save") << "garbage without a header"; }
    { std::ofstream(folder + "/gamedata.tmp.1.2") << "half a write"; }
    auto m = cloud.Open();
    EXPECT_EQ(cloud.Read(m), (std::vector<uint8_t>{4}));
}

TEST(LocalFiles, SafeNamesStayInsideTheirFolder) {
    // Separators, backslashes and spaces each become an underscore. Names made of dots get one in
    // front, so they no longer mean this folder or its parent, and an empty name becomes "_" so
    // that the result is never empty.
    for (const auto& [in, out] :
         std::vector<std::pair<std::string, std::string>>{{"alice", "alice"},
                                                          {"..", "_.."},
                                                          {".", "_."},
                                                          {"", "_"},
                                                          {"a/b", "a_b"},
                                                          {"x\\y z", "x_y_z"}})
        EXPECT_EQ(localfiles::SafeName(in), out) << in;
}

namespace {
// Drives the video client by hand and records its events as words in the order they are raised, so
// a test can compare the whole sequence at once.
struct Ads {
    Clock clock;
    LocalAds ads;
    std::shared_ptr<RewardedVideo> video;
    std::vector<std::string> events;
    explicit Ads(ServicesMode mode = ServicesMode::Default) : ads(mode, clock.queue, 0) {}
    // Waits exactly the start-up time and returns whether the answer came. Offline there is none,
    // and the result is false.
    bool Initialise() {
        bool done = false;
        ads.Initialize([&](const std::string&) { done = true; });
        clock.Advance(LocalAds::kInitialiseSeconds);
        return done;
    }
    void NewVideo() {
        video = ads.CreateRewardedVideo("unit");
        // The handlers are attached before LoadAd, so no event of this video can be missed.
        video->OnUserEarnedReward.Add(
            [this](RewardedVideo*, Reward) { events.push_back("reward"); });
        video->OnAdFailedToShow.Add(
            [this](RewardedVideo*, std::string) { events.push_back("failed"); });
        video->OnAdClosed.Add([this](RewardedVideo*) { events.push_back("closed"); });
        video->LoadAd({});
    }
    // Moves the playback and the game time together in steps of 0.1 s. Tick advances the video
    // while the clock delivers the callbacks, and the last Settle brings in the events raised by
    // the final step.
    void Play(float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) {
            ads.Tick(0.1f);
            clock.Advance(0.1);
        }
        clock.Settle();
    }
};
}  // namespace

TEST(LocalAds, AVideoLoadsAfterAShortTimeAndWatchedToTheEndRewardsThenCloses) {
    Ads a;
    ASSERT_TRUE(a.Initialise());
    a.NewVideo();
    EXPECT_FALSE(a.video->IsLoaded());
    a.clock.Advance(LocalAds::kLoadSeconds);
    ASSERT_TRUE(a.video->IsLoaded());
    a.video->Show();
    EXPECT_TRUE(a.ads.playing());
    EXPECT_FALSE(a.video->IsLoaded());  // shown once
    // Stops half a second before the end and then plays one second more, past it. The margin on
    // both sides keeps the rounding of the 0.1 s steps from deciding the result.
    a.Play(LocalAds::kPlaySeconds - 0.5f);
    EXPECT_TRUE(a.events.empty());
    a.Play(1.f);
    // The reward is raised before the close, so a listener that acts on the close already knows
    // whether the video was earned.
    EXPECT_EQ(a.events, (std::vector<std::string>{"reward", "closed"}));
    EXPECT_FALSE(a.ads.playing());
}

TEST(LocalAds, ClosingEarlyOnlyClosesAndAShowBeforeLoadingFails) {
    Ads a;
    ASSERT_TRUE(a.Initialise());
    a.NewVideo();
    // The load has been asked for but no time has passed, so this fails. It raises no close event,
    // and the pending load goes on: the same video can be shown after the load time below.
    a.video->Show();
    a.clock.Settle();
    EXPECT_EQ(a.events, (std::vector<std::string>{"failed"}));
    a.events.clear();
    a.clock.Advance(LocalAds::kLoadSeconds);
    a.video->Show();
    a.Play(1.f);
    a.ads.Close();
    a.clock.Settle();
    // One second was played before the close, which isn't enough for a reward.
    EXPECT_EQ(a.events, (std::vector<std::string>{"closed"}));
}

TEST(LocalAds, OfflineNeverInitialisesAndNoAdsNeverLoads) {
    Ads offline(ServicesMode::Offline);
    // Offline the start-up never answers, while in the mode without ads it does and only the
    // loading never finishes. Callers can't take a successful start-up as a promise that a video
    // will come.
    EXPECT_FALSE(offline.Initialise());
    offline.clock.Advance(60);
    Ads noads(ServicesMode::NoAds);
    ASSERT_TRUE(noads.Initialise());
    noads.NewVideo();
    noads.clock.Advance(60);
    EXPECT_FALSE(noads.video->IsLoaded());
}

TEST(LocalAds, ADroppedVideoRaisesNothing) {
    Ads a;
    ASSERT_TRUE(a.Initialise());
    a.NewVideo();
    a.clock.Advance(LocalAds::kLoadSeconds);
    a.video->Show();
    a.ads.Close();
    // The test lets go of its video before the queue is pumped, so an event still waiting for it
    // must be discarded instead of raised.
    a.video.reset();
    a.clock.Settle();
    EXPECT_TRUE(a.events.empty());
}

TEST(DesktopSystemBridge, HeadlessSharesAreKeptAndOnlyWebAddressesAreConsidered) {
    DesktopSystemBridge bridge;
    std::vector<std::string> notes;
    bridge.onNote = [&](const std::string& n) { notes.push_back(n); };
    // Without a window the share is kept in the bridge, and the player's note is still raised,
    // which lets the test see both.
    bridge.Share({"Velmora", "An Odyssey Awaits", "hello", "text/plain", "Share"});
    EXPECT_EQ(bridge.lastShare().text, "hello");
    EXPECT_EQ(bridge.shares(), 1);
    EXPECT_EQ(notes, (std::vector<std::string>{"Copied to clipboard"}));
    EXPECT_FALSE(bridge.OpenUrl("file:///etc/passwd"));
    // A refused address isn't even remembered. The web address below also returns false, but it is
    // stored, and that is how the test tells "not allowed" from "nothing to open it with".
    EXPECT_TRUE(bridge.lastUrl().empty());
    EXPECT_FALSE(bridge.OpenUrl("https://example.org"));  // no window: nothing opens it
    EXPECT_EQ(bridge.lastUrl(), "https://example.org");
}
