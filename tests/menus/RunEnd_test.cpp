// The revive offer and the final score on the real scene: which one a crash brings, the
// countdown, the three ways out, the count-up and the new-best marker.
#include "menus/ScreensFixture.h"
#include "platform/app/Report.h"
#include "platform/core/Log.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "scoring/ScoreController.h"

namespace vm::test {
namespace {

class RunEnd : public Screens {
  protected:
    void SetUp() override {
        Screens::SetUp();
        ui().StartGameSkippingTutorial();
        Settle();
        ASSERT_TRUE(h_->rocket());
    }
    // The rocket crashes having flown `distance` metres.
    void CrashAt(float distance) {
        ScoreController::Instance->DistanceUpdate(distance);
        h_->rocket()->DestroyPlayer();
        h_->Frames(1);
    }
    void Replay() {
        ui().ReplayFinalScore();
        Settle();
        ASSERT_TRUE(h_->rocket());
    }
    float fill() { return ui().reviveCircle->fillAmount; }
};

TEST_F(RunEnd, ACrashAtOneThousandEndsTheRunAndOnePastItOffersARevive) {
    struct Case {
        float distance;
        UIState screen;
    } cases[] = {{1000.f, UIState::final}, {1001.f, UIState::revive}, {12.f, UIState::final}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        CrashAt(c.distance);
        EXPECT_EQ(ui().UIStateProperty(), c.screen);
        Settle();
        EXPECT_TRUE(PanelShown(c.screen));
        if (c.screen == UIState::revive) {
            EXPECT_TRUE(ui().reviveCountdownRunning());
            ui().ReviveEndPressed();
            Settle();
        }
        EXPECT_EQ(ui().UIStateProperty(), UIState::final);
        h_->Seconds(3.5f);
        Replay();
    }
}

// The circle empties in five seconds of game time, and then the run ends by itself.
TEST_F(RunEnd, TheCountdownsEndGivesUp) {
    CrashAt(1500.f);
    ASSERT_EQ(ui().UIStateProperty(), UIState::revive);
    EXPECT_NEAR(fill(), 1.f, 0.01f);
    h_->Frames(150);
    EXPECT_NEAR(fill(), 0.5f, 0.02f);
    EXPECT_EQ(ui().UIStateProperty(), UIState::revive);
    const int finals = ui().finalScores;
    h_->Frames(152);
    EXPECT_EQ(ui().UIStateProperty(), UIState::final);
    EXPECT_EQ(ui().finalScores, finals + 1);
    EXPECT_FALSE(ui().reviveCountdownRunning());
}

TEST_F(RunEnd, TheCountdownWaitsWhilePaused) {
    CrashAt(1500.f);
    h_->Frames(60);
    const float before = fill();
    App::SetFocused(false);
    h_->Frames(600);
    EXPECT_FLOAT_EQ(fill(), before);
    EXPECT_EQ(ui().UIStateProperty(), UIState::revive);
    App::SetFocused(true);
    h_->Frames(300);
    EXPECT_EQ(ui().UIStateProperty(), UIState::final);
}

// Exactly the price revives and leaves nothing; the run goes on with a new rocket.
TEST_F(RunEnd, ExactlyOneHundredAurasReviveAndLeaveNone) {
    SetBalance(100);
    CrashAt(1500.f);
    Settle();
    Tap("Menus/revive/Aura");
    EXPECT_FALSE(ui().reviveCountdownRunning());
    EXPECT_EQ(balance(), 0);
    EXPECT_EQ(ui().UIStateProperty(), UIState::game);
    h_->Frames(1);
    ASSERT_TRUE(h_->rocket());
    EXPECT_TRUE(GameController::Instance->ifRevived);
    const float fillAfter = fill();
    h_->Frames(400);  // the stopped countdown never ends the run
    EXPECT_FLOAT_EQ(fill(), fillAfter);
    EXPECT_EQ(ui().UIStateProperty(), UIState::game);
    EXPECT_TRUE(Report::data()["alerts"].empty());
}

// One aura short: the final screen, with the alert above it, and the wallet untouched.
TEST_F(RunEnd, NinetyNineAurasShowNotEnoughAuraOverTheFinalScreen) {
    SetBalance(99);
    CrashAt(1500.f);
    Settle();
    Tap("Menus/revive/Aura");
    EXPECT_EQ(ui().UIStateProperty(), UIState::final);
    EXPECT_FALSE(ui().reviveCountdownRunning());
    EXPECT_EQ(balance(), 99);  // the run collected no auras
    h_->Frames(2);
    EXPECT_EQ(AlertText(), "Not Enough Aura");
    EXPECT_EQ(Report::data()["alerts"].back()["text"], "Not Enough Aura");
    // The box sits above the panels: a touch on the replay button lands on the box.
    Settle();
    Tap("Menus/final/Replay");
    EXPECT_EQ(ui().UIStateProperty(), UIState::final);
    Tap("Menus/AlertMessage/Holder/OkButton");
    h_->Frames(30);
    h_->Seconds(3);
    Tap("Menus/final/Replay");
    EXPECT_EQ(ui().UIStateProperty(), UIState::game);
}

TEST_F(RunEnd, GivingUpAndTheVideoWithoutAnAdEndTheRun) {
    HarnessOptions o;
    o.app.services = "noads";  // no video ever loads
    Open(o);
    ui().StartGameSkippingTutorial();
    Settle();
    CrashAt(1500.f);
    Settle();
    Tap("Menus/revive/GiveUp");
    EXPECT_EQ(ui().UIStateProperty(), UIState::final);
    h_->Seconds(3.5f);
    Replay();
    CrashAt(1500.f);
    Settle();
    Tap("Menus/revive/Ad");
    EXPECT_FALSE(ui().reviveCountdownRunning());
    EXPECT_EQ(ui().UIStateProperty(), UIState::final);
    h_->Frames(2);
    EXPECT_EQ(AlertText(), "Ad Failed to Load");
}

// The lines count up one after another to the exact final score; every line fades in,
// even when every count is 0.
TEST_F(RunEnd, CountUpEndsOnTheExactScoreAndFadesEveryLine) {
    struct Case {
        PerGameData data;
    } cases[] = {{{}}, {{0, 1234, 3, 17, 5, 2}}, {{0, 1, 0, 0, 0, 1}}};
    for (Case c : cases) {
        c.data.finalScore = c.data.distanceTravelled + 10 * c.data.auraCollected +
                            50 * c.data.missilesDodged + 20 * c.data.rockSmashed +
                            30 * c.data.nearDeath;
        SCOPED_TRACE(c.data.finalScore);
        ui().SetFinalScoreText(c.data, false);
        Text* score = ui().finalScore.Get();
        std::vector<Text*> lines = {ui().distanceTravelled.Get(), ui().auraCollected.Get(),
                                    ui().missilesDodged.Get(), ui().rockSmashed.Get(),
                                    ui().nearDeath.Get()};
        h_->Frames(1);
        for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i]->color.a, 0.f);
        int shown = 0;
        long last = 0;
        int frames = 0;
        while (ui().countingUp() && frames < 400) {
            const long v = std::stol(score->text);
            EXPECT_GE(v, last);  // never counts down
            EXPECT_LE(v, c.data.finalScore);
            last = v;
            h_->Frames(1);
            ++frames;
        }
        EXPECT_NEAR(frames, 174, 8);  // about 2.9 s
        EXPECT_EQ(score->text, std::to_string(c.data.finalScore));
        // The last colour set is the last step at or below 1 of the fade.
        for (Text* l : lines) shown += l->color.a > 0.95f && l->color.r > 0.95f;
        EXPECT_EQ(shown, 5);
        EXPECT_EQ(lines[0]->text, std::to_string(c.data.distanceTravelled) + " M");
        EXPECT_EQ(lines[4]->text, std::to_string(c.data.nearDeath) + " Near Death");
    }
}

TEST_F(RunEnd, NewBestMarkerShowsOnlyForARunThatSetsOne) {
    CrashAt(300.f);  // the first run's score is a best
    EXPECT_TRUE(ui().newBest->activeSelf());
    h_->Seconds(3.5f);
    Replay();
    CrashAt(100.f);
    EXPECT_FALSE(ui().newBest->activeSelf());
    h_->Seconds(3.5f);
    Replay();
    CrashAt(300.f);  // equal to the best: a best again
    EXPECT_TRUE(ui().newBest->activeSelf());
}

TEST_F(RunEnd, FinalScreenButtonsReplayGoHomeAndShare) {
    CrashAt(50.f);
    Settle();
    h_->Seconds(3);
    {
        LogCapture log;
        Tap("Menus/final/Share");
        bool shared = false;
        for (const auto& l : log.lines()) shared |= l.find("50") != std::string::npos;
        EXPECT_TRUE(shared);
    }
    Tap("Menus/final/Replay");
    Settle();
    EXPECT_EQ(ui().UIStateProperty(), UIState::game);
    ASSERT_TRUE(h_->rocket());
    EXPECT_LT(h_->RocketX(), 30.f);  // a fresh run
    CrashAt(50.f);
    Settle();
    Time::timeScale = 0.5f;
    Tap("Menus/final/Home");
    EXPECT_EQ(ui().UIStateProperty(), UIState::main);
    EXPECT_FLOAT_EQ(Time::timeScale, 0.5f);  // the final screen's home keeps the speed
    Time::timeScale = 1;
    Settle();
    EXPECT_TRUE(PanelShown(UIState::main));
}

}  // namespace
}  // namespace vm::test
