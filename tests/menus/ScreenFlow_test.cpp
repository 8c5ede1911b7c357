// The screen flow on the real scene: states and fades, the tutorial gate, the back key,
// the exit and reset questions, the loading panels, the services panel and the pause.
#include <nlohmann/json.hpp>

#include "menus/ConfirmMessageController.h"
#include "menus/ScreensFixture.h"
#include "progress/ProgressController.h"
#include "platform/app/Report.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "services/IStoreServices.h"

namespace vm::test {
namespace {

TEST_F(Screens, OpensOnTheHomeScreenFromBlack) {
    HarnessOptions o;
    o.startGame = false;
    h_.reset();
    h_ = std::make_unique<GameHarness>(o);
    h_->Frames(1);
    EXPECT_EQ(ui().UIStateProperty(), UIState::main);
    EXPECT_TRUE(PanelShown(UIState::main));
    EXPECT_EQ(ShownPanels(), 1);
    EXPECT_FALSE(h_->rocket());  // no run until play
    EXPECT_GT(ui().transistionImage->color.a, 0.9f);
    EXPECT_FALSE(ui().touchesOn());
    Settle();
    EXPECT_TRUE(ui().touchesOn());
    EXPECT_LT(ui().transistionImage->color.a, 0.1f);
}

// Writing the recorded state again starts no fade and changes nothing; a new state fades
// to black, swaps the panels at full black and brightens again.
TEST_F(Screens, StatePropertyFadesOnlyOnAChange) {
    const auto& screens = Report::data()["screens"];
    const size_t before = screens.size();
    ui().UIStateProperty(UIState::main);
    h_->Frames(3);
    EXPECT_LT(ui().transistionImage->color.a, 1e-6f);
    EXPECT_TRUE(ui().touchesOn());
    EXPECT_EQ(Report::data()["screens"].size(), before);

    ui().UIStateProperty(UIState::settings);
    EXPECT_EQ(ui().UIStateProperty(), UIState::settings);  // recorded at once
    EXPECT_FALSE(ui().touchesOn());
    float last = -1;
    int darkening = 0;
    while (PanelShown(UIState::main) && darkening < 100) {
        const float a = ui().transistionImage->color.a;
        EXPECT_GE(a, last);
        last = a;
        h_->Frames(1);
        ++darkening;
    }
    EXPECT_NEAR(darkening, 16, 1);  // 0.25 s at 60 frames a second
    EXPECT_TRUE(PanelShown(UIState::settings));
    EXPECT_EQ(ShownPanels(), 1);
    Settle();
    EXPECT_LT(ui().transistionImage->color.a, 0.07f);
    ASSERT_EQ(Report::data()["screens"].size(), before + 1);
    EXPECT_EQ(Report::data()["screens"].back()["state"], "settings");
}

// From the start of the darkening to the end of the brightening the menu buttons do not
// react to touches.
TEST_F(Screens, TouchesAreBlockedDuringTheWholeFade) {
    Tap("Menus/main/Settings");
    ASSERT_EQ(ui().UIStateProperty(), UIState::settings);
    int blocked = 0;
    while (!ui().touchesOn() && blocked < 100) {
        // The settings back button (once shown) and the home play button do not react.
        if (PanelShown(UIState::settings))
            Tap("Menus/settings/Back");
        else
            Tap("Menus/main/Play");
        blocked += 2;
        EXPECT_EQ(ui().UIStateProperty(), UIState::settings);
    }
    EXPECT_GE(blocked, 30);
    EXPECT_TRUE(PanelShown(UIState::settings));
    Tap("Menus/settings/Back");
    EXPECT_EQ(ui().UIStateProperty(), UIState::main);
}

TEST_F(Screens, TutorialComesFirstOnceThenPlayStartsARun) {
    ASSERT_EQ(Prefs::GetInt("FirstTime", 0), 0);  // a fresh data folder
    TapAndSettle("Menus/main/Play");
    EXPECT_EQ(ui().UIStateProperty(), UIState::tutorial);
    EXPECT_FALSE(h_->rocket());
    TapAndSettle("Menus/tutorial/Start");
    EXPECT_EQ(Prefs::GetInt("FirstTime", 0), 1);
    EXPECT_EQ(ui().UIStateProperty(), UIState::game);
    EXPECT_TRUE(h_->rocket());

    Back();  // the exit question; cancel it
    h_->Frames(20);
    Tap("Menus/ConfirmMessage/Holder/NegativeButton");
    h_->Frames(10);
    ui().GoToHome();
    Settle();
    EXPECT_EQ(ui().UIStateProperty(), UIState::main);
    EXPECT_FALSE(h_->rocket());  // home removes the rocket
    TapAndSettle("Menus/main/Play");
    EXPECT_EQ(ui().UIStateProperty(), UIState::game);
    EXPECT_TRUE(h_->rocket());
}

// The back key, row by row: home from the side screens and the final screen, give up on
// the revive offer, one exit question on home and in a run, nothing on tutorial and ad.
TEST_F(Screens, BackKeyActsByRecordedState) {
    struct Row {
        UIState from;
        UIState to;
        int exitBoxes;
    } rows[] = {{UIState::settings, UIState::main, 0}, {UIState::progress, UIState::main, 0},
                {UIState::credits, UIState::main, 0},  {UIState::shop, UIState::main, 0},
                {UIState::players, UIState::main, 0},  {UIState::final, UIState::main, 0},
                {UIState::revive, UIState::final, 0},  {UIState::main, UIState::main, 1},
                {UIState::game, UIState::game, 1},     {UIState::tutorial, UIState::tutorial, 0},
                {UIState::ad, UIState::ad, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(UIStateName(r.from));
        GoTo(r.from);
        Time::timeScale = 0.5f;
        const int finals = ui().finalScores;
        Back();
        if (r.exitBoxes) Back();  // a second press while the question is open asks nothing
        EXPECT_EQ(ui().UIStateProperty(), r.to);
        EXPECT_EQ(Boxes("ConfirmMessage"), r.exitBoxes);
        if (r.exitBoxes) {
            EXPECT_FLOAT_EQ(Time::timeScale, UIController::kExitTimeScale);
            ui().openQuestion()->GetComponent<ConfirmMessageController>()->CloseConfirmBox();
            h_->Frames(10);
            EXPECT_EQ(Boxes("ConfirmMessage"), 0);
        } else if (r.to == UIState::main) {
            EXPECT_FLOAT_EQ(Time::timeScale, 1.f);  // ShowHomeUI
        } else if (r.from == UIState::revive) {
            EXPECT_EQ(ui().finalScores, finals + 1);
        } else {
            EXPECT_FLOAT_EQ(Time::timeScale, 0.5f);  // untouched
        }
        Time::timeScale = 1;
        Settle();
    }
}

TEST_F(Screens, CancellingTheExitQuestionResumesTheRunAtNormalSpeed) {
    ui().StartGameSkippingTutorial();
    Settle();
    ASSERT_TRUE(h_->rocket());
    Back();
    EXPECT_FLOAT_EQ(Time::timeScale, UIController::kExitTimeScale);
    const float x = h_->RocketX();
    h_->Frames(30);  // the box grows; the run nearly stops
    EXPECT_LT(h_->RocketX() - x, 1.f);
    SceneObject* box = ui().openQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Find("Holder/Title")->GetComponent<Text>()->text, "Exit");
    EXPECT_EQ(box->Find("Holder/Message")->GetComponent<Text>()->text, "Are you sure?");
    Tap("Menus/ConfirmMessage/Holder/NegativeButton");
    EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
    h_->Frames(10);
    EXPECT_EQ(ui().openQuestion(), nullptr);
    EXPECT_FALSE(App::quitRequested());
    const float x2 = h_->RocketX();
    h_->Frames(30);
    EXPECT_GT(h_->RocketX() - x2, 5.f);
    Back();  // once the box is gone the key asks again
    EXPECT_NE(ui().openQuestion(), nullptr);
    h_->Frames(30);
    Tap("Menus/ConfirmMessage/Holder/PositiveButton");
    EXPECT_TRUE(App::quitRequested());
}

TEST_F(Screens, ResetQuestionClearsTheCareerRecordOnlyWhenAccepted) {
    GoTo(UIState::settings);
    auto& record = *ProgressController::Instance->data;
    record.bestScore = 500;
    const float scale = Time::timeScale;
    Tap("Menus/settings/Reset");
    EXPECT_FLOAT_EQ(Time::timeScale, scale);  // the question does not slow the game
    h_->Frames(20);
    ASSERT_NE(ui().openQuestion(), nullptr);
    EXPECT_EQ(Find("Menus/ConfirmMessage/Holder/Title")->GetComponent<Text>()->text,
              "Reset Progress");
    Tap("Menus/ConfirmMessage/Holder/NegativeButton");
    h_->Frames(10);
    EXPECT_EQ(ProgressController::Instance->data->bestScore, 500);
    Tap("Menus/settings/Reset");
    h_->Frames(20);
    Tap("Menus/ConfirmMessage/Holder/PositiveButton");
    h_->Frames(10);
    EXPECT_EQ(ProgressController::Instance->data->bestScore, 0);
}

TEST_F(Screens, OneLoadingPanelAtATimeAndTheSmallOneDuringARun) {
    ui().CloseLoading();  // none open: nothing happens
    ui().ShowLoading();
    ui().ShowLoading();
    h_->Frames(2);
    EXPECT_EQ(Boxes("AlertMessage"), 1);
    SceneObject* big = ui().loadingPanel();
    ASSERT_NE(big, nullptr);
    ui().CloseLoading();
    h_->Frames(30);
    EXPECT_EQ(ui().loadingPanel(), nullptr);
    EXPECT_EQ(Boxes("AlertMessage"), 0);

    ui().StartGameSkippingTutorial();
    Settle();
    ui().ShowLoading();
    h_->Frames(2);
    SceneObject* small = ui().loadingPanel();
    ASSERT_NE(small, nullptr);
    EXPECT_LT(small->Find("Holder")->GetComponent<UIRect>()->sizeDelta.x, 300.f);
}

// The ring keeps turning while the game is slowed to a crawl for the exit question, and the
// panel still closes in its usual time there.
TEST_F(Screens, TheLoadingRingTurnsOnRealTime) {
    ui().ConfirmExit();
    h_->Frames(20);
    ASSERT_LT(Time::timeScale, 0.05f);
    ui().ShowLoading();
    h_->Frames(2);
    SceneObject* panel = ui().loadingPanel();
    ASSERT_NE(panel, nullptr);
    SceneObject* ring = panel->Find("Holder/Ring");
    ASSERT_NE(ring, nullptr);
    auto* img = ring->GetComponent<Image>();
    const float before = img->fillOrigin;
    h_->Frames(15);  // a quarter of a second
    float turned = img->fillOrigin - before;
    if (turned < 0) turned += 1;
    EXPECT_GT(turned, 0.1f);
    EXPECT_LT(turned, 0.5f);
    ui().CloseLoading();
    h_->Frames(30);
    EXPECT_EQ(ui().loadingPanel(), nullptr);
}

TEST_F(Screens, ComingSoonAndShopPacksShowTheAlert) {
    TapAndSettle("Menus/main/Shop");
    Tap("Menus/shop/Pack2");
    h_->Frames(20);
    EXPECT_EQ(AlertText(), "Coming Soon ...");
    EXPECT_EQ(Report::data()["alerts"].back()["text"], "Coming Soon ...");
    Tap("Menus/AlertMessage/Holder/OkButton");
    h_->Frames(30);
    EXPECT_EQ(Boxes("AlertMessage"), 0);
}

class SignedIn : public Component, public IStoreServices {
  public:
    int signIns = 0, boards = 0, signOuts = 0;
    bool in = true;
    void SignIn() override { ++signIns; }
    void SignOut() override {
        ++signOuts;
        in = false;
    }
    bool IsAuthenticated() override { return in; }
    void ShowAchievementsUI() override {}
    void ShowLeaderboardUI() override { ++boards; }
    void ReportDistanceTravelled(int32_t) override {}
    void ReportBestScore(int32_t) override {}
    void ReportRocketPurchased() override {}
    void WriteCloudData() override {}
};

TEST_F(Screens, ServicesButtonSignsInOrTogglesThePanel) {
    auto* s = scene().CreateObject("Services")->AddComponent<SignedIn>();
    IStoreServices::Register(s);
    SceneObject* panel = Find("Menus/main/ServicesPanel");
    ASSERT_FALSE(panel->activeSelf());
    Tap("Menus/main/Services");
    EXPECT_TRUE(panel->activeSelf());
    Tap("Menus/main/Services");
    EXPECT_FALSE(panel->activeSelf());
    Tap("Menus/main/Services");
    Tap("Menus/main/ServicesPanel/Leaderboard");
    EXPECT_EQ(s->boards, 1);
    EXPECT_FALSE(panel->activeSelf());
    Tap("Menus/main/Services");
    Tap("Menus/main/ServicesPanel/SignOut");
    EXPECT_EQ(s->signOuts, 1);
    Tap("Menus/main/Services");  // signed out now: asks to sign in
    EXPECT_EQ(s->signIns, 1);
    EXPECT_FALSE(panel->activeSelf());
    IStoreServices::Unregister(s);
}

TEST_F(Screens, SettingsSwitchesStoreTheirPreferences) {
    TapAndSettle("Menus/main/Settings");
    Toggle* invert = Find("Menus/settings/invert")->GetComponent<Toggle>();
    EXPECT_FALSE(invert->isOn);
    Tap("Menus/settings/invert");
    EXPECT_TRUE(invert->isOn);
    EXPECT_EQ(Prefs::GetInt("invert", 0), 1);
    Tap("Menus/settings/invert");
    EXPECT_EQ(Prefs::GetInt("invert", 5), 0);
    for (const char* key : {"music", "sfx"}) {
        SCOPED_TRACE(key);
        Toggle* t = Find(std::string("Menus/settings/") + key)->GetComponent<Toggle>();
        EXPECT_TRUE(t->isOn);  // on when never stored
        Tap(std::string("Menus/settings/") + key);
        EXPECT_FALSE(t->isOn);
        EXPECT_EQ(Prefs::GetInt(key, 1), 0);
    }
}

// Losing the focus stops the game where it is and silences it; getting it back resumes
// at the speed it had, the exit question's 0.01 included.
TEST_F(Screens, FocusLossPausesAndFocusResumes) {
    ui().StartGameSkippingTutorial();
    Settle();
    h_->Frames(30);
    App::SetFocused(false);
    h_->Frames(1);  // noticed within the frame
    const float x = h_->RocketX();
    EXPECT_TRUE(ui().paused());
    EXPECT_FLOAT_EQ(Time::timeScale, 0.f);
    h_->Frames(120);
    EXPECT_FLOAT_EQ(h_->RocketX(), x);
    App::SetFocused(true);
    h_->Frames(1);
    EXPECT_FALSE(ui().paused());
    EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
    h_->Frames(30);
    EXPECT_GT(h_->RocketX(), x + 5.f);

    Back();  // the exit question at 0.01, then a pause and a resume
    App::SetFocused(false);
    h_->Frames(2);
    EXPECT_FLOAT_EQ(Time::timeScale, 0.f);
    App::SetFocused(true);
    h_->Frames(2);
    EXPECT_FLOAT_EQ(Time::timeScale, UIController::kExitTimeScale);
}

// A fade begun while paused waits for the resume instead of hanging on a zero step.
TEST_F(Screens, ATransitionStartedWhilePausedWaitsAndThenEnds) {
    App::SetFocused(false);
    h_->Frames(1);
    ui().UIStateProperty(UIState::credits);
    h_->Frames(120);
    EXPECT_TRUE(PanelShown(UIState::main));
    App::SetFocused(true);
    Settle();
    EXPECT_TRUE(PanelShown(UIState::credits));
    EXPECT_TRUE(ui().touchesOn());
}

}  // namespace
}  // namespace vm::test
