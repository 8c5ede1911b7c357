// Every panel, checked from its layout from 4:3 to 21:9 and at 1280x720 to 3200x1440:
// texts fit their boxes, nothing leaves the screen, nothing overlaps.
#include "menus/LayoutCheck.h"
#include "menus/ScreensFixture.h"
#include "platform/core/Screen.h"

namespace vm::test {
namespace {

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{1280, 720},  {1440, 1080}, {1680, 720},
                           {2560, 1080}, {2400, 1080}, {3200, 1440}};

// Long values, so that the widest texts a player can meet are checked.
void FillLongValues(UIController& ui) {
    PerGameData d;
    d.distanceTravelled = 123456;
    d.auraCollected = 99999;
    d.missilesDodged = 9999;
    d.rockSmashed = 9999;
    d.nearDeath = 9999;
    d.finalScore = d.distanceTravelled + 10 * d.auraCollected + 50 * d.missilesDodged +
                   20 * d.rockSmashed + 30 * d.nearDeath;
    ui.SetFinalScoreText(d, true);
}

TEST_F(Screens, EveryPanelFitsTheScreenWithoutOverlapsAtEverySize) {
    FillLongValues(ui());
    h_->Seconds(3.5f);  // the count-up has shown every line
    for (const Size& s : kSizes) {
        Screen::width = s.w;
        Screen::height = s.h;
        for (int i = 0; i < kUIStateCount; ++i) {
            const UIState st = static_cast<UIState>(i);
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " " + UIStateName(st));
            ShopController::Instance->shopData->totalAura = 999999;
            ShopController::Instance->UpdateAuraCount();
            ui().ForceUIState(st);
            h_->Frames(2);
            SceneObject* panel = ui().states[size_t(i)].Get();
            for (const std::string& p : LayoutProblems(*panel, ui().servicesPanel.Get()))
                ADD_FAILURE() << p;
        }
        ui().ForceUIState(UIState::main);
        ui().ShowServicesPanel();
        h_->Frames(2);
        for (const std::string& p : LayoutProblems(*ui().servicesPanel.Get()))
            ADD_FAILURE() << s.w << "x" << s.h << ": " << p;
        ui().HideServicesPanel();
    }
    Screen::width = 1280;
    Screen::height = 720;
}

// The boxes the screens open fit the narrowest and the widest screens too.
TEST_F(Screens, BoxesFitEveryScreen) {
    for (const Size& s : kSizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Screen::width = s.w;
        Screen::height = s.h;
        ui().ShowAlertPanel("Not Enough Aura");
        ui().ResetProgress();
        h_->Frames(30);
        for (Transform* t : Find("Menus")->transform().children()) {
            SceneObject& o = t->gameObject();
            if (o.name() != "AlertMessage" && o.name() != "ConfirmMessage") continue;
            for (const std::string& p : LayoutProblems(o)) ADD_FAILURE() << p;
            scene().Destroy(&o);
        }
        h_->Frames(1);
    }
    Screen::width = 1280;
    Screen::height = 720;
}

// An icon and its label read as one: the label starts a small, even step after the icon,
// on the play buttons (centred together) and on the wallet chips (whatever the balance).
TEST_F(Screens, IconsSitBesideTheirLabels) {
    IconLabel play, replay;
    ASSERT_TRUE(MeasureIconLabel(*Find("Menus/main/Play"), "Icon", "Label", play));
    ASSERT_TRUE(MeasureIconLabel(*Find("Menus/final/Replay"), "Icon", "Label", replay));
    for (const IconLabel* b : {&play, &replay}) {
        SCOPED_TRACE(b == &play ? "Play" : "Replay");
        EXPECT_GE(b->gap, 0.3f * b->iconWidth);
        EXPECT_LE(b->gap, 0.6f * b->iconWidth);
        EXPECT_LE(std::abs(b->offCentre), 0.03f * b->width);
    }
    EXPECT_NEAR(play.gap / play.iconWidth, replay.gap / replay.iconWidth, 0.1f);

    struct Chip {
        const char* path;
        const char* icon;
    };
    for (const Chip c : {Chip{"Menus/main/Balance", "Icon"}, Chip{"Menus/shop/Balance", "Icon"},
                         Chip{"Menus/players/Balance", "AuraIcon"}})
        for (int aura : {0, 999999}) {
            SCOPED_TRACE(std::string(c.path) + " " + std::to_string(aura));
            ShopController::Instance->shopData->totalAura = aura;
            ShopController::Instance->UpdateAuraCount();
            h_->Frames(1);
            IconLabel chip;
            ASSERT_TRUE(MeasureIconLabel(*Find(c.path), c.icon, "Value", chip));
            EXPECT_GE(chip.gap, 0.1f * chip.iconWidth);
            EXPECT_LE(chip.gap, 0.5f * chip.iconWidth);
        }
}

// A resize is followed: the home screen's play button keeps its place in the middle and
// stays the same share of the screen's height.
TEST_F(Screens, TheCanvasFollowsAResize) {
    Vec2 c;
    ASSERT_TRUE(ElementCentre(*Find("Menus/main/Play"), c));
    const float h = Find("Menus/main/Play")->GetComponent<UIRect>()->screenRect().height;
    Screen::width = 2560;
    Screen::height = 1080;
    h_->Frames(1);
    Vec2 c2;
    ASSERT_TRUE(ElementCentre(*Find("Menus/main/Play"), c2));
    EXPECT_NEAR(c2.x, 1280.f, 1.f);
    EXPECT_NEAR(c2.x / 2560.f, c.x / 1280.f, 0.01f);
    EXPECT_NEAR(Find("Menus/main/Play")->GetComponent<UIRect>()->screenRect().height / 1080.f,
                h / 720.f, 0.001f);
    Settle();
    TapAndSettle("Menus/main/Settings");  // and it still takes touches where it is drawn
    EXPECT_EQ(ui().UIStateProperty(), UIState::settings);
    Screen::width = 1280;
    Screen::height = 720;
}

}  // namespace
}  // namespace vm::test
