// The local services' own screens on the real scene: the achievements and leaderboards
// lists, the rewarded-video stand-in, and the note after a share.
#include "menus/ScreensFixture.h"
#include "platform/services/LocalServices.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "scoring/ScoreController.h"
#include "services/IStoreServices.h"
#include "services/ServicesOverlay.h"
#include "services/ShareManager.h"

namespace vm::test {
namespace {

// Runs the screens on the game's local services instead of doubles, so what a service shows can be
// found by its path under ServicesCanvas. Answers arrive as game time passes, which is why the
// tests wait before they look.
class Overlays : public Screens {
  protected:
    void SetUp() override {
        Screens::SetUp();
        h_->Seconds(2);  // signed in, the cloud read over, a video loaded
        ASSERT_TRUE(IStoreServices::Current().IsAuthenticated());
    }
    ServicesOverlay& overlay() { return *ServicesOverlay::Instance; }
    // False both for a path that does not exist and for an object that is hidden, by itself or
    // through a parent.
    bool Shown(const std::string& path) {
        SceneObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    // A missing object or text gives a marker word, which differs from a text that is there but
    // empty.
    std::string TextOf(const std::string& path) {
        SceneObject* o = Find(path);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // The distance goes in right before the crash, so the run ends with this value; 1500 is far
    // enough for a revive to be offered. A failed ASSERT leaves this helper and not the calling
    // test.
    void CrashAt(float distance) {
        ASSERT_TRUE(h_->rocket());
        ScoreController::Instance->DistanceUpdate(distance);
        h_->rocket()->DestroyPlayer();
        h_->Frames(1);
    }
};

TEST_F(Overlays, AchievementsListEverySixteenWithTheirStateAndCloseByBackKey) {
    // One report can unlock several rows: 5001 is above both 1000 and 5000.
    IStoreServices::Current().ReportBestScore(5001);
    IStoreServices::Current().ReportDistanceTravelled(20000);  // not above: stays locked
    IStoreServices::Current().ReportRocketPurchased();
    h_->Frames(2);
    TapAndSettle("Menus/main/Services");
    TapAndSettle("Menus/main/ServicesPanel/Achievements");
    ASSERT_TRUE(Shown("ServicesCanvas/Achievements"));
    ASSERT_EQ(overlay().achievements.size(), 16u);
    int unlocked = 0;
    // Row names count from 1, unlike the indexes of the achievements list.
    for (size_t i = 1; i <= 16; ++i) {
        const std::string row = "ServicesCanvas/Achievements/Row" + std::to_string(i);
        const std::string state = TextOf(row + "/State");
        // A row without a State text fails here instead of passing as not unlocked.
        EXPECT_TRUE(state == "Locked" || state == "Unlocked") << row << ": " << state;
        unlocked += state == "Unlocked";
    }
    EXPECT_EQ(unlocked, 3);  // score 1000, score 5000, the rocket
    EXPECT_EQ(TextOf("ServicesCanvas/Achievements/Row1/Detail"), "Fly more than 20,000 m in all");
    EXPECT_EQ(TextOf("ServicesCanvas/Achievements/Row1/State"), "Locked");
    EXPECT_EQ(TextOf("ServicesCanvas/Achievements/Row12/State"), "Unlocked");
    // The back key closes the list and nothing else (no exit question).
    Back();
    h_->Frames(2);
    EXPECT_FALSE(Shown("ServicesCanvas/Achievements"));
    EXPECT_EQ(Boxes("ConfirmMessage"), 0);
    Back();
    h_->Frames(2);
    EXPECT_EQ(Boxes("ConfirmMessage"), 1);  // now the home screen's own back key
}

TEST_F(Overlays, LeaderboardsShowTheBestValuesAndCloseByTheirButton) {
    IStoreServices::Current().ReportBestScore(4321);
    IStoreServices::Current().ReportBestScore(1000);  // lower: the best stays
    IStoreServices::Current().ReportDistanceTravelled(98765);
    h_->Frames(2);
    ui().ShowLeaderboardUI();
    h_->Frames(1);
    ASSERT_TRUE(Shown("ServicesCanvas/Leaderboards"));
    // Row1 holds the best score and Row2 the distance.
    EXPECT_EQ(TextOf("ServicesCanvas/Leaderboards/Row1/Value"), "4321");
    EXPECT_EQ(TextOf("ServicesCanvas/Leaderboards/Row2/Value"), "98765");
    Tap("ServicesCanvas/Leaderboards/Close");
    EXPECT_FALSE(Shown("ServicesCanvas/Leaderboards"));
}

// Both endings start from a revive offer: closing the video ends the run with an alert, watching
// it puts the player back in the game. The countdown starts at 5, so after the first 2 s another
// 3.5 s reach 5.5 s, just past its end.
TEST_F(Overlays, TheVideoStandInCountsDownAndClosingItEarlyPaysNothing) {
    struct Case {
        bool watch;
        UIState end;
        std::string alert;
    };
    for (const Case& c :
         {Case{false, UIState::final, "Ad Not Completed"}, Case{true, UIState::game, ""}}) {
        SCOPED_TRACE(c.watch);
        // A new game for both cases, so a revive already used or an alert still open does not
        // carry over.
        Open();
        h_->Seconds(2);
        ui().StartGameSkippingTutorial();
        Settle();
        CrashAt(1500.f);
        Settle();
        ASSERT_EQ(ui().UIStateProperty(), UIState::revive);
        Tap("Menus/revive/Ad");
        h_->Frames(1);
        ASSERT_TRUE(Shown("ServicesCanvas/Video"));
        EXPECT_EQ(TextOf("ServicesCanvas/Video/Countdown"), "5");
        h_->Seconds(2);
        EXPECT_EQ(TextOf("ServicesCanvas/Video/Countdown"), "3");
        Back();  // does nothing while the video plays
        h_->Frames(1);
        EXPECT_TRUE(Shown("ServicesCanvas/Video"));
        EXPECT_EQ(ui().UIStateProperty(), UIState::revive);
        if (c.watch)
            h_->Seconds(3.5f);
        else
            Tap("ServicesCanvas/Video/Close");
        Settle();
        EXPECT_FALSE(Shown("ServicesCanvas/Video"));
        EXPECT_EQ(ui().UIStateProperty(), c.end);
        EXPECT_EQ(AlertText(), c.alert);
        if (c.watch) {
            EXPECT_TRUE(GameController::Instance->ifRevived);
        }
    }
}

// The clipboard text is compared with the one ShareManager builds, so a new wording needs no
// change here. The note goes away by itself within 2.5 s.
TEST_F(Overlays, ASharePutsTheTextOnTheClipboardAndShowsANote) {
    ShareManager::Instance->ShareAppLink();
    h_->Frames(1);
    EXPECT_TRUE(Shown("ServicesCanvas/Note"));
    EXPECT_EQ(TextOf("ServicesCanvas/Note/Text"), "Copied to clipboard");
    EXPECT_EQ(LocalServices::Current()->system().lastShare().text,
              ShareManager::Instance->InvitationText());
    h_->Seconds(2.5f);
    EXPECT_FALSE(Shown("ServicesCanvas/Note"));
}

}  // namespace
}  // namespace vm::test

namespace vm::test {
namespace {

// A sign-out is remembered: the next start does not sign in silently and asks instead.
TEST_F(Overlays, AfterASignOutTheNextStartAsksAndTheAnswerDecides) {
    // One data folder serves the three starts, so that what the first one stored reaches the next
    // two.
    TempDir data;
    HarnessOptions o;
    o.dataDir = data.path();
    // Replaces the game that SetUp started, which did not run on this folder.
    Open(o);
    h_->Seconds(2);
    ASSERT_TRUE(IStoreServices::Current().IsAuthenticated());
    TapAndSettle("Menus/main/Services");
    TapAndSettle("Menus/main/ServicesPanel/SignOut");
    ASSERT_FALSE(IStoreServices::Current().IsAuthenticated());
    struct Case {
        const char* button;
        bool signedIn;
    };
    // Cancel comes first: it leaves the player signed out, so the second start has the question to
    // show again.
    for (const Case& c : {Case{"CancelButton", false}, Case{"SignInButton", true}}) {
        SCOPED_TRACE(c.button);
        Open(o);
        h_->Seconds(1);
        ASSERT_TRUE(Shown("ServicesCanvas/SignIn"));
        // No cloud read has begun while the question is still open, so there is no loading panel.
        EXPECT_EQ(ui().loadingPanel(), nullptr);
        Tap(std::string("ServicesCanvas/SignIn/Holder/") + c.button);
        h_->Frames(2);
        EXPECT_FALSE(Shown("ServicesCanvas/SignIn"));
        EXPECT_EQ(IStoreServices::Current().IsAuthenticated(), c.signedIn);
        EXPECT_EQ(ui().loadingPanel() != nullptr, c.signedIn);  // a sign-in reads the cloud
    }
}

}  // namespace
}  // namespace vm::test
