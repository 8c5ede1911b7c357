// The game-services controller: sign-in paths, reports and their thresholds.
#include <gtest/gtest.h>

#include "ServicesWorld.h"
#include "platform/core/Log.h"

using namespace vm;
using test::ServicesWorld;

namespace {
// Drives the game-services controller against scripted clients and checks what reaches them:
// scores, achievements, sign-in attempts and cloud opens. The default world reports straight away,
// while ServicesWorld(false) leaves the start-up sign-in queued, so a test can set its result,
// deliver it or drop it. Nothing is answered until the test delivers, which lets it look at the
// state between a request and its answer. Ids reduces progress reports to their ids in the order
// sent, so the expected lists are order-sensitive.
std::vector<std::string> Ids(const std::vector<test::FakeGameServices::Progress>& p) {
    std::vector<std::string> out;
    for (const auto& r : p) {
        EXPECT_DOUBLE_EQ(r.progress, 100.0) << r.id;  // never a partial percentage
        out.push_back(r.id);
    }
    return out;
}
}  // namespace

TEST(StoreServicesManager, DistanceAchievementsNeedADistanceStrictlyAboveTheirThreshold) {
    struct Case {
        int32_t distance;
        std::vector<std::string> unlocked;
    };
    // The pairs sit on either side of a threshold: 20000 unlocks nothing and 20001 unlocks the
    // first achievement. 1100000 passes the nine lower thresholds but only equals the tenth, which
    // needs 1100001.
    const std::vector<Case> cases{
        {0, {}},
        {20000, {}},
        {20001, {"distance_20000"}},
        {60000, {"distance_20000"}},
        {60001, {"distance_20000", "distance_60000"}},
        {1100000,
         {"distance_20000", "distance_60000", "distance_120000", "distance_200000",
          "distance_300000", "distance_420000", "distance_560000", "distance_720000",
          "distance_900000"}},
        {1100001,
         {"distance_20000", "distance_60000", "distance_120000", "distance_200000",
          "distance_300000", "distance_420000", "distance_560000", "distance_720000",
          "distance_900000", "distance_1100000"}},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps the recorded lists down to this one report.
        ServicesWorld w;
        w.manager->ReportDistanceTravelled(c.distance);
        // The score goes to the board even when no achievement is reached, as with distance 0.
        ASSERT_EQ(w.fake.games.scores.size(), 1u) << c.distance;
        EXPECT_EQ(w.fake.games.scores[0].id, "board_distance");
        EXPECT_EQ(w.fake.games.scores[0].score, c.distance);
        EXPECT_EQ(Ids(w.fake.games.progress), c.unlocked) << c.distance;
    }
}

TEST(StoreServicesManager, ScoreAchievementsNeedAScoreStrictlyAboveTheirThreshold) {
    struct Case {
        int32_t score;
        std::vector<std::string> unlocked;
    };
    // A single report unlocks every threshold below it: 20000 gives the ones at 1000, 5000 and
    // 10000, but not its own.
    const std::vector<Case> cases{
        {1000, {}},
        {1001, {"score_1000"}},
        {20000, {"score_1000", "score_5000", "score_10000"}},
        {50000, {"score_1000", "score_5000", "score_10000", "score_20000"}},
        {50001, {"score_1000", "score_5000", "score_10000", "score_20000", "score_50000"}},
    };
    for (const Case& c : cases) {
        ServicesWorld w;
        w.manager->ReportBestScore(c.score);
        ASSERT_EQ(w.fake.games.scores.size(), 1u) << c.score;
        EXPECT_EQ(w.fake.games.scores[0].id, "board_score");
        EXPECT_EQ(w.fake.games.scores[0].score, c.score);
        EXPECT_EQ(Ids(w.fake.games.progress), c.unlocked) << c.score;
    }
}

TEST(StoreServicesManager, EveryReportIsDroppedWhileSignedOut) {
    ServicesWorld w(false);
    w.fake.callbacks.Drop();  // the start-up sign-in never answers
    w.manager->ReportDistanceTravelled(2000000);
    w.manager->ReportBestScore(90000);
    w.manager->ReportRocketPurchased();
    EXPECT_TRUE(w.fake.games.scores.empty());
    EXPECT_TRUE(w.fake.games.progress.empty());
    // Signed in again, the next report goes out in full: nothing was queued meanwhile.
    w.fake.games.signedIn = true;
    w.manager->ReportRocketPurchased();
    // One entry proves that the three dropped reports were not sent late; the next purchase makes
    // it two.
    EXPECT_EQ(Ids(w.fake.games.progress), (std::vector<std::string>{"rocket"}));
    w.manager->ReportRocketPurchased();
    EXPECT_EQ(w.fake.games.progress.size(), 2u);  // complete again on every purchase
}

TEST(StoreServicesManager, StartUpSignsInSilentlyThenTriesOnceInteractively) {
    struct Case {
        bool silent, interactive;
        int interactiveCalls;
        bool cloudRead;
    };
    // Silent success needs no interactive call, silent failure leads to exactly one, and a second
    // failure ends the attempts. The cloud read follows whichever sign-in succeeds.
    for (const Case& c :
         {Case{true, true, 0, true}, Case{false, true, 1, true}, Case{false, false, 1, false}}) {
        LogCapture log;
        ServicesWorld w(false);
        // Results can still be set after the world is built, because the fake reads them when the
        // answer is delivered, not when the sign-in is requested.
        w.fake.games.silentResult = c.silent;
        w.fake.games.interactiveResult = c.interactive;
        // One call covers the whole chain: a failed silent answer queues the interactive request,
        // which is then delivered too.
        w.fake.DeliverAll();
        EXPECT_TRUE(w.fake.games.initialised);
        EXPECT_TRUE(w.fake.games.savedGamesEnabled);
        EXPECT_EQ(w.fake.games.silentCalls, 1);
        EXPECT_EQ(w.fake.games.interactiveCalls, c.interactiveCalls);
        EXPECT_EQ(w.fake.saved.opens, c.cloudRead ? 1 : 0);
        EXPECT_EQ(log.Contains("Intiaiting Cloud Read..."), c.cloudRead);
        if (c.cloudRead) {
            EXPECT_EQ(w.fake.saved.openedNames[0], "gamedata");
        }
        EXPECT_EQ(w.fake.games.IsAuthenticated(), c.silent || c.interactive);
    }
}

TEST(StoreServicesManager, TheSignInButtonReadsTheCloudButTheScreensSignInDoesNot) {
    ServicesWorld w(false);
    // Both start-up attempts must fail, otherwise the player would be signed in and the cloud
    // already read before the screens are tried.
    w.fake.games.silentResult = w.fake.games.interactiveResult = false;
    w.fake.DeliverAll();
    ASSERT_FALSE(w.manager->IsAuthenticated());

    w.fake.games.localUserResult = true;
    // Signed out, this goes through the local-user sign-in, whose answer is still queued at the
    // next check.
    w.manager->ShowAchievementsUI();
    EXPECT_EQ(w.fake.games.achievementsShown, 0);  // only after the sign-in succeeded
    w.fake.DeliverAll();
    EXPECT_EQ(w.fake.games.achievementsShown, 1);
    EXPECT_EQ(w.fake.saved.opens, 0);
    // Signing out on the fake itself forces the leaderboard call to sign in again and leaves the
    // manager's own SignOut out of this test.
    w.fake.games.SignOut();
    w.manager->ShowLeaderboardUI();
    w.fake.DeliverAll();
    EXPECT_EQ(w.fake.games.leaderboardsShown, 1);
    EXPECT_EQ(w.fake.saved.opens, 0);

    w.fake.games.SignOut();
    w.fake.games.interactiveResult = true;
    w.manager->SignIn();
    w.fake.DeliverAll();
    // The count has stayed at 0 through both screen sign-ins, so this open comes from SignIn.
    EXPECT_EQ(w.fake.saved.opens, 1);
    // Signed in, the screens open at once.
    w.manager->ShowAchievementsUI();
    EXPECT_EQ(w.fake.games.achievementsShown, 2);
}

TEST(StoreServicesManager, SignOutOnlySignsOutASignedInPlayer) {
    ServicesWorld w(false);
    w.fake.callbacks.Drop();
    w.manager->SignOut();
    // The client must not be called at all for a player who is not signed in.
    EXPECT_EQ(w.fake.games.signOutCalls, 0);
    w.fake.games.signedIn = true;
    w.manager->SignOut();
    EXPECT_EQ(w.fake.games.signOutCalls, 1);
    EXPECT_FALSE(w.manager->IsAuthenticated());
}

TEST(StoreServicesManager, ASecondControllerRemovesItselfAndTheFirstStays) {
    ServicesWorld w(false);
    // The first controller's queued answer is dropped, so a cloud open later on could only come
    // from the second.
    w.fake.callbacks.Drop();
    auto* second = w.AddManager();
    w.Frames(1);
    EXPECT_EQ(&IStoreServices::Current(), static_cast<IStoreServices*>(w.manager));
    EXPECT_NE(&IStoreServices::Current(), static_cast<IStoreServices*>(second));
    // Its sign-in answers reach nobody.
    w.fake.games.silentResult = true;
    // The silent sign-in would succeed here, so an answer that still reached the second controller
    // would start a cloud read and raise opens.
    w.fake.DeliverAll();
    EXPECT_EQ(w.fake.saved.opens, 0);
}

TEST(StoreServicesManager, WithoutAControllerTheGameCountsAsSignedOut) {
    LogCapture log;
    // Current gives a usable object even with no controller in a scene, so callers need no null
    // check; a write through it only leaves a log line.
    IStoreServices& none = IStoreServices::Current();
    EXPECT_FALSE(none.IsAuthenticated());
    none.WriteCloudData();
    EXPECT_TRUE(log.Contains("Authentication is Reuqired for Writing..."));
}
