// The services on the real scene: the revive video's outcomes, the aura offer, the
// loading panel of a cloud read, the services panel, sharing from the final screen.
#include "menus/AlertMessageController.h"
#include "menus/ConfirmMessageController.h"
#include "menus/ScreensFixture.h"
#include "platform/core/Log.h"
#include "platform/storage/Storage.h"
#include "progress/SaveCodec.h"
#include "progress/SaveDataController.h"
#include "progress/SaveFixtures.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "scoring/ScoreController.h"
#include "services/AdsManager.h"
#include "services/IStoreServices.h"
#include "services/ShareManager.h"
#include "support/FakeServices.h"

namespace vm::test {
namespace {

// Runs the real scene over scripted service doubles. Their answers wait in a queue until the test
// delivers them, so a test picks the moment at which a sign-in, a cloud read or a video result
// reaches the game. The doubles must exist before the scene starts and must outlive it.
class ServicesGame : public Screens {
  protected:
    // Leaves out the base SetUp, which would start a game before the doubles are there.
    void SetUp() override { Restart(); }
    void TearDown() override {
        // The game goes first, since its objects may still reach for the services while they are
        // torn down.
        Screens::TearDown();
        fake_.reset();
    }
    // A fresh scene over fresh doubles; `configure` scripts them before the scene exists.
    void Restart(const std::function<void(FakeServices&)>& configure = {}, bool deliver = true) {
        // The same order as in TearDown. The old doubles are gone before the new ones are made, so
        // two sets do not stand side by side.
        h_.reset();
        fake_.reset();
        fake_ = std::make_unique<FakeServices>();
        // A default that configure can change, because it runs afterwards: the player is already
        // signed in.
        fake_->games.signedIn = true;
        if (configure) configure(*fake_);
        Open();
        // With deliver off, the start-up answers stay queued and the caller hands them over one by
        // one.
        if (deliver) {
            Deliver();
            h_->Frames(30);  // the start-up read's loading panel shrinks away
        }
    }
    // The doubles answer first; the frame after that lets the game act on what it was told.
    void Deliver() {
        fake_->DeliverAll();
        h_->Frames(1);
    }
    void StartRun() {
        ui().StartGameSkippingTutorial();
        Settle();
        ASSERT_TRUE(h_->rocket());
    }
    // The distance decides what follows: 1500 brings up the revive screen on a run's first crash,
    // while 12 leads to the final screen.
    void CrashAt(float distance) {
        ASSERT_TRUE(h_->rocket());
        ScoreController::Instance->DistanceUpdate(distance);
        h_->rocket()->DestroyPlayer();
        h_->Frames(1);
    }
    // Looks up the newest video on each call. After a close the game asks for another one, so the
    // same expression before and after Deliver can mean two objects. Not for use when the client
    // did not initialise, as no video is created then.
    FakeVideo& video() { return *fake_->ads.latest(); }
    std::unique_ptr<FakeServices> fake_;
};

// Plays a crash for each outcome and checks the screen, the alert and whether another video is
// requested. The reward alone leads back into the game; the other four end the run, each with its
// own alert.
TEST_F(ServicesGame, EveryOutcomeOfTheReviveVideo) {
    enum class Act { None, Reward, CloseEarly, FailToShow };
    struct Case {
        const char* name;
        bool initialises, loaded;
        Act act;
        UIState end;
        std::string alert;
        // Whether another video is requested after the tap. A failure to show does not lead to
        // one, and neither does a client that is not initialised.
        bool newLoad;
    };
    const Case cases[] = {
        {"client not initialised", false, false, Act::None, UIState::final, "Unable to Connect",
         false},
        {"no loaded video", true, false, Act::None, UIState::final, "Ad Failed to Load", true},
        {"reward earned", true, true, Act::Reward, UIState::game, "", true},
        {"closed before the reward", true, true, Act::CloseEarly, UIState::final,
         "Ad Not Completed", true},
        {"failed to show", true, true, Act::FailToShow, UIState::final, "Ad Failed to Show", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted through Restart because the game asks for its first video while starting up:
        // one is created when the client initialises, none otherwise.
        Restart([&](FakeServices& f) { f.ads.initialiseAnswers = c.initialises; });
        ASSERT_EQ(fake_->ads.created.size(), c.initialises ? 1u : 0u);
        // In the case without a loaded video this is left out: the video exists but is still
        // loading when the button is tapped.
        if (c.loaded) video().FinishLoading();
        StartRun();
        CrashAt(1500.f);
        Settle();
        ASSERT_EQ(ui().UIStateProperty(), UIState::revive);
        // Taken after the start-up video, so the check further down counts just the videos that
        // this tap brings about.
        const size_t videos = fake_->ads.created.size();
        Tap("Menus/revive/Ad");
        EXPECT_FALSE(ui().reviveCountdownRunning());
        if (c.loaded) {
            EXPECT_EQ(video().shows, 1);
            EXPECT_EQ(ui().UIStateProperty(), UIState::revive);  // the handlers decide
        }
        switch (c.act) {
            case Act::Reward:
                // The reward has to come before the close; a close alone ends as not completed.
                video().EarnReward();
                video().Close();
                break;
            case Act::CloseEarly:
                video().Close();
                break;
            case Act::FailToShow:
                video().FailToShow();
                break;
            case Act::None:
                break;
        }
        // The screen moves on once the queued results are delivered; until then the revive screen
        // stays up.
        Deliver();
        Settle();
        EXPECT_EQ(ui().UIStateProperty(), c.end);
        EXPECT_TRUE(PanelShown(c.end));
        EXPECT_EQ(ShownPanels(), 1);
        EXPECT_EQ(Boxes("AlertMessage"), c.alert.empty() ? 0 : 1);
        EXPECT_EQ(AlertText(), c.alert);
        EXPECT_EQ(fake_->ads.created.size(), videos + (c.newLoad ? 1 : 0));
        // video() now means the replacement, which was asked to load once and has had no answer
        // yet.
        if (c.newLoad) {
            EXPECT_EQ(video().loads, 1);
            EXPECT_FALSE(video().IsLoaded());
        }
        if (c.act == Act::Reward) {
            ASSERT_TRUE(h_->rocket());
            EXPECT_TRUE(GameController::Instance->ifRevived);
            // Revived once: the next crash ends the run at once.
            CrashAt(1500.f);
            EXPECT_EQ(ui().UIStateProperty(), UIState::final);
        }
    }
}

// The close asks for the next video, and the test leaves that one loading. The second run's offer
// therefore ends with Ad Failed to Load, although the first run had a finished video.
TEST_F(ServicesGame, RightAfterACloseTheNextOfferMayFindTheNewVideoStillLoading) {
    video().FinishLoading();
    StartRun();
    CrashAt(1500.f);
    Settle();
    Tap("Menus/revive/Ad");
    video().Close();
    Deliver();
    Settle();
    ASSERT_EQ(AlertText(), "Ad Not Completed");
    Tap("Menus/AlertMessage/Holder/OkButton");
    h_->Seconds(1);
    ui().ReplayFinalScore();
    Settle();
    ASSERT_TRUE(h_->rocket());
    CrashAt(1500.f);
    Settle();
    Tap("Menus/revive/Ad");
    Settle();
    EXPECT_EQ(ui().UIStateProperty(), UIState::final);
    EXPECT_EQ(AlertText(), "Ad Failed to Load");
}

// Both passes share one game, so the second begins with the 500 of the first. Each pass compares
// with the balance taken just before it; the last comparison shows that the two together paid 500
// once.
TEST_F(ServicesGame, TheAuraOfferPaysFiveHundredForAWatchedVideoOnly) {
    const int32_t start = balance();
    struct Case {
        bool watched;
        int32_t gained;
        std::string alert;
    };
    for (const Case& c :
         {Case{true, AdsManager::kAuraReward, ""}, Case{false, 0, "Ad Not Completed"}}) {
        SCOPED_TRACE(c.watched);
        // After the first pass the game has asked for another video, so the second pass finishes a
        // different object here.
        video().FinishLoading();
        GoTo(UIState::ad);
        const int32_t before = balance();
        TapAndSettle("Menus/ad/Content/Watch");
        ASSERT_EQ(Boxes("ConfirmMessage"), 1);
        // The count checked above means that the loop finds a match, so box is set before it is
        // used.
        SceneObject* box = nullptr;
        for (Transform* t : Find("Menus")->transform().children())
            if (t->gameObject().name() == "ConfirmMessage") box = &t->gameObject();
        auto* confirm = box->GetComponent<ConfirmMessageController>();
        EXPECT_EQ(confirm->confirmTitle->text, "Earn Auras?");
        EXPECT_EQ(confirm->confirmMsg->text, "Watch a video and recieve 500 Auras on completion.");
        confirm->positiveBtn->GetComponent<Button>()->Click();
        EXPECT_EQ(video().shows, 1);
        if (c.watched) video().EarnReward();
        video().Close();
        Deliver();
        Settle();
        EXPECT_EQ(balance() - before, c.gained);
        EXPECT_EQ(ui().UIStateProperty(), UIState::ad);  // no run to end here
        EXPECT_EQ(AlertText(), c.alert);
        h_->Seconds(1);
        // The watched pass leaves no alert, so finding none is fine; after the closed video its
        // button must be pressed to clear the screen.
        if (auto* a = Find("Menus/AlertMessage"))
            if (auto* btn = a->GetComponentInChildren<Button>()) btn->Click();
        Settle();
    }
    EXPECT_EQ(balance() - start, AdsManager::kAuraReward);
    // The wallet was saved with the reward.
    auto saved = SaveDataController::ByteArrayToGameData(*Storage::Read("gamedata.dat"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->shopData->totalAura, balance());
}

// The cloud holds 777 auras and 12 games. The local wallet stays at 0 while the answer is held
// back, even after the panel has gone, and takes the cloud values when the data arrives at 6 s.
TEST_F(ServicesGame, AReadArrivingAfterSixSecondsStillMergesAfterTheLoadingPanelClosed) {
    Restart(
        [](FakeServices& f) {
            // Signed out, so the start-up goes through the silent sign-in, whose answer the test
            // can hold back.
            f.games.signedIn = false;
            GameData cloud = SampleGame(5);
            cloud.progressData->gamesPlayed = 12;
            cloud.shopData->totalAura = 777;
            f.saved.stored = EncodeGameData(cloud);
        },
        false);
    // Deliver the sign-in and the open, but keep the read's answer back.
    ASSERT_TRUE(fake_->DeliverOne());  // silent sign-in succeeds
    h_->Frames(1);
    ASSERT_NE(ui().loadingPanel(), nullptr);
    // Hands over one answer at a time and stops once the read has been requested, so that its own
    // answer is still queued. An empty queue also ends the loop, and the check below then fails.
    while (fake_->saved.reads == 0 && fake_->DeliverOne()) {
    }  // the open: the read is requested
    ASSERT_EQ(fake_->saved.reads, 1);
    // 4.9 s is just inside the panel's 5 s; the next 1.1 s bring the total to 6.
    h_->Seconds(4.9f);
    EXPECT_NE(ui().loadingPanel(), nullptr);
    h_->Seconds(1.1f);  // past 5 s: the panel has closed itself
    EXPECT_EQ(ui().loadingPanel(), nullptr);
    EXPECT_EQ(balance(), 0);
    // Capturing starts right before the delivery, so the message found below belongs to this read
    // and not to the start-up.
    LogCapture log;
    fake_->DeliverAll();  // the data, at 6 s
    h_->Frames(1);
    EXPECT_EQ(balance(), 777);
    EXPECT_EQ(SaveDataController::Instance->data->progressData->gamesPlayed, 12);
    EXPECT_TRUE(log.Contains("Cloud Read Successful! byte array size" +
                             std::to_string(fake_->saved.stored.size())));
    EXPECT_EQ(Boxes("AlertMessage"), 0);
}

TEST_F(ServicesGame, AReadDuringARunUsesTheSmallLoadingPanel) {
    StartRun();
    // Signs out on the double itself and not through the game's button. SignInAndOut then finds a
    // signed-out player and takes the way in.
    fake_->games.SignOut();
    ui().SignInAndOut();  // signed out: the interactive sign-in, then a read
    Deliver();
    SceneObject* panel = ui().loadingPanel();
    ASSERT_NE(panel, nullptr);
    SceneObject* holder = panel->GetComponent<AlertMessageController>()->holder.Get();
    ASSERT_NE(holder, nullptr);
    // Copied as a number, because this panel closes itself during the 6 s below.
    const float small = holder->GetComponent<UIRect>()->sizeDelta.x;
    h_->Seconds(6);
    // The same steps from the home screen give the full-size panel to compare with.
    GoTo(UIState::main);
    fake_->games.SignOut();
    ui().SignInAndOut();
    Deliver();
    ASSERT_NE(ui().loadingPanel(), nullptr);
    const float full = ui().loadingPanel()
                           ->GetComponent<AlertMessageController>()
                           ->holder->GetComponent<UIRect>()
                           ->sizeDelta.x;
    EXPECT_LT(small, full);
}

// Asking for the achievements while signed out first tries a sign-in of its own; its answer
// decides between the list and an alert.
TEST_F(ServicesGame, SigningInOnTheWayToTheAchievementsCanFailWithAnAlert) {
    struct Case {
        bool result;
        int shown;
        std::string alert;
    };
    for (const Case& c : {Case{true, 1, ""}, Case{false, 0, "Sign In Failed"}}) {
        SCOPED_TRACE(c.result);
        Restart([&](FakeServices& f) {
            f.games.signedIn = false;
            // The silent and the interactive sign-in both fail, so localUserResult alone decides
            // the outcome.
            f.games.silentResult = f.games.interactiveResult = false;
            f.games.localUserResult = c.result;
        });
        ASSERT_FALSE(fake_->games.signedIn);
        ui().ShowAchievementsUI();
        Deliver();
        EXPECT_EQ(fake_->games.achievementsShown, c.shown);
        EXPECT_EQ(AlertText(), c.alert);
        EXPECT_EQ(fake_->saved.opens, 0);  // no cloud read on this way in
        EXPECT_EQ(ui().loadingPanel(), nullptr);
    }
}

// Goes through the panel's buttons in turn, opening the panel again before each one. Once signed
// out, the same Services button starts a sign-in instead.
TEST_F(ServicesGame, TheServicesPanelButtonsReachTheGameServices) {
    TapAndSettle("Menus/main/Services");
    ASSERT_TRUE(Find("Menus/main/ServicesPanel"));
    TapAndSettle("Menus/main/ServicesPanel/Leaderboard");
    EXPECT_EQ(fake_->games.leaderboardsShown, 1);
    TapAndSettle("Menus/main/Services");
    TapAndSettle("Menus/main/ServicesPanel/Achievements");
    EXPECT_EQ(fake_->games.achievementsShown, 1);
    TapAndSettle("Menus/main/Services");
    TapAndSettle("Menus/main/ServicesPanel/SignOut");
    EXPECT_EQ(fake_->games.signOutCalls, 1);
    EXPECT_FALSE(fake_->games.signedIn);
    // Signed out, the button signs in (interactively) and reads the cloud save.
    const int opens = fake_->saved.opens;
    TapAndSettle("Menus/main/Services");
    Deliver();
    EXPECT_EQ(fake_->games.interactiveCalls, 1);
    EXPECT_EQ(fake_->saved.opens, opens + 1);
}

TEST_F(ServicesGame, TheFinalScreenSharesTheRunsScore) {
    StartRun();
    CrashAt(12.f);
    Settle();
    ASSERT_EQ(ui().UIStateProperty(), UIState::final);
    h_->Seconds(3.5f);
    // Read after the run has ended, since the final score is fixed at that point.
    const int32_t score = ScoreController::Instance->data.finalScore;
    TapAndSettle("Menus/final/Share");
    ASSERT_EQ(fake_->system.shares.size(), 1u);
    const ShareRequest& r = fake_->system.shares[0];
    EXPECT_EQ(r.text, ShareManager::Instance->ScoreText(score));
    // A search that may start at position 0 alone works as a prefix test, so the store line at the
    // end is not compared here.
    EXPECT_EQ(r.text.rfind("I have a score of " + std::to_string(score) + "\n\nVelmora\n", 0), 0u);
}

// Runs something once inside a frame, as the game's own crashes happen.
struct OnceInAFrame : Component {
    std::function<void()> fn;
    // The function is cleared after it returns and not from within, since that would destroy the
    // closure while it still runs.
    void Update() override {
        if (fn) fn();
        fn = nullptr;
    }
};

TEST_F(ServicesGame, TheCreditsScreenInvitesToTheGame) {
    GoTo(UIState::credits);
    TapAndSettle("Menus/credits/Invite");
    ASSERT_EQ(fake_->system.shares.size(), 1u);
    // Both sides come from ShareManager, so this shows that the right text was sent; the prefix
    // check below fixes its wording.
    EXPECT_EQ(fake_->system.shares[0].text, ShareManager::Instance->InvitationText());
    EXPECT_EQ(
        fake_->system.shares[0].text.rfind("A Beautiful Space Odyssey Awaits.\n Velmora \n", 0),
        0u);
}

// Crashes from inside an Update, so the run's end and its saves happen during a frame, and then
// checks what reached the cloud.
TEST_F(ServicesGame, ARunsEndSavesAndWritesTheCloudCopy) {
    StartRun();
    const int opens = fake_->saved.opens;
    auto* once = scene().CreateObject("Crash")->AddComponent<OnceInAFrame>();
    PlayerMovement* rocket = h_->rocket();
    // The distance is set in the same call as the crash, so no movement comes in between.
    once->fn = [rocket] {
        ScoreController::Instance->DistanceUpdate(12.f);
        rocket->DestroyPlayer();
    };
    h_->Frames(1);
    Deliver();
    // The run's end saves the wallet and the career record in one write of the file, so
    // one cloud write, holding the save of the moment its game opened.
    EXPECT_EQ(fake_->saved.opens, opens + 1);
    // The start-up read committed nothing, so this one commit belongs to the run's end.
    ASSERT_EQ(fake_->saved.commits.size(), 1u);
    auto g = SaveDataController::ByteArrayToGameData(fake_->saved.commits.back().data);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->progressData->gamesPlayed, 1);
    // Byte for byte the save in memory, which shows that nothing changed after the cloud copy was
    // taken.
    EXPECT_EQ(fake_->saved.commits.back().data,
              SaveDataController::Instance->GameDataToByteArray());
}

}  // namespace
}  // namespace vm::test
