/*
 * Runs the alert and confirm boxes through their life in a bare scene: built from a template,
 * grown, put on a canvas, wired to buttons, closed and destroyed. Time moves only when a test
 * calls scene.Frame(dt), so growing and shrinking can be counted in exact frames. The growing part
 * is the child "Holder", whose scale is read after each frame, while the box object around it is
 * watched through a Ref that turns false once the box is destroyed. The global Time::timeScale is
 * shared by all tests, so it is reset before and after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/AlertMessageController.h"
#include "menus/ConfirmMessageController.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/ui/UI.h"
#include "platform/ui/UISystem.h"
#include "scene/Builders.h"
#include "scene/SceneContext.h"

namespace vm::test {
namespace {

// The real box templates on a canvas, run frame by frame.
class Boxes : public ::testing::Test {
  protected:
    void SetUp() override {
        // Time is global while the scene is new for each test, so the reset must come before
        // anything here can read a time scale left by another test. The context comes before
        // BuildScoring, which takes it as an argument.
        Time::Reset();
        ctx = scene.EmplaceSystem<SceneContext>();
        BuildScoring(scene, *ctx);
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override { Time::Reset(); }

    SceneObject* Make(const char* templateName) {
        const Template* t = ctx->FindTemplate(templateName);
        EXPECT_NE(t, nullptr) << templateName;
        return scene.Instantiate(*t);
    }
    static float ScaleOf(const Ref<SceneObject>& holder) {
        return holder->transform().localScale().x;
    }
    // Frames of `dt` until the holder's scale stops changing; how many steps it took.
    int StepsUntilSettled(const Ref<SceneObject>& holder, float dt, int limit = 400) {
        int steps = 0;
        for (int i = 0; i < limit && holder; ++i) {
            const float before = ScaleOf(holder);
            scene.Frame(dt);
            // The frame may have destroyed the holder, so the Ref is tested again before its scale
            // is read.
            if (!holder) break;
            if (ScaleOf(holder) == before) return steps;
            ++steps;
        }
        return steps;
    }
    // Frames of `dt` until `box` is destroyed; how many frames that took.
    int FramesUntilGone(const Ref<SceneObject>& box, float dt, int limit = 400) {
        int n = 0;
        while (box && n < limit) {
            scene.Frame(dt);
            ++n;
        }
        return n;
    }

    Scene scene;
    SceneContext* ctx = nullptr;
    SceneObject* canvas = nullptr;
};

TEST_F(Boxes, TemplatesAreRegistered) {
    for (const char* name : {"alertBox", "confirmBox", "loadingPanel", "loadingPanelSmall"}) {
        SceneObject* box = Make(name);
        ASSERT_NE(box, nullptr);
        EXPECT_NE(box->GetComponent<AlertMessageController>() ||
                      box->GetComponent<ConfirmMessageController>(),
                  false)
            << name;
    }
}

TEST_F(Boxes, RenamedBeforeTheirFirstFrame) {
    SceneObject* alert = Make("alertBox");
    SceneObject* confirm = Make("confirmBox");
    SceneObject* loading = Make("loadingPanelSmall");
    scene.Frame(1.f / 60.f);
    EXPECT_EQ(alert->name(), "AlertMessage");
    EXPECT_EQ(confirm->name(), "ConfirmMessage");
    // The loading panel ends up with the alert's name, so a search for "AlertMessage" matches it
    // as well.
    EXPECT_EQ(loading->name(), "AlertMessage");
}

TEST_F(Boxes, GrowToJustAboveFullSize) {
    // The numbers fit a step of 5 * dt from scale 0 that stops once the scale is above 1. At 1/60
    // the step is 1/12: twelve steps only reach about 1, so a thirteenth follows and leaves 13/12.
    // At 0.3 a single step gives 1.5. The overshoot is kept, not clamped, so the final scale
    // depends on the frame time.
    const struct {
        const char* box;
        float dt;
        int steps;
        float scale;
    } cases[] = {
        {"alertBox", 1.f / 60.f, 13, 13.f / 12.f},
        {"confirmBox", 1.f / 60.f, 13, 13.f / 12.f},
        {"alertBox", 1.f / 30.f, 7, 7.f / 6.f},
        {"confirmBox", 0.25f, 1, 1.25f},  // a long first frame: full size after one step
        {"alertBox", 0.3f, 1, 1.5f},
    };
    for (const auto& c : cases) {
        SceneObject* box = Make(c.box);
        Ref<SceneObject> holder = box->Find("Holder");
        ASSERT_TRUE(holder);
        EXPECT_EQ(StepsUntilSettled(holder, c.dt), c.steps) << c.box << " at dt " << c.dt;
        EXPECT_NEAR(ScaleOf(holder), c.scale, 1e-4) << c.box << " at dt " << c.dt;
        const Vec3 s = holder->transform().localScale();
        EXPECT_FLOAT_EQ(s.x, s.y);
        EXPECT_FLOAT_EQ(s.x, s.z);
        scene.DestroyImmediate(box);
    }
}

TEST_F(Boxes, GrowAtNormalSpeedWhileTheGameIsSlowed) {
    // Growth has to ignore the time scale. With it, a step would be 1/1200, and the holder would
    // still be growing at the 400-frame limit.
    Time::timeScale = 0.01f;  // the exit question
    Ref<SceneObject> holder = Make("confirmBox")->Find("Holder");
    EXPECT_EQ(StepsUntilSettled(holder, 1.f / 60.f), 13);
}

TEST_F(Boxes, AlertShrinksInAboutAFifthOfASecond) {
    const struct {
        float dt;
        int frames;  // frames from the close until the box is gone
    } cases[] = {{1.f / 60.f, 14}, {1.f / 30.f, 8}};
    for (const auto& c : cases) {
        SceneObject* box = Make("alertBox");
        Ref<SceneObject> boxRef = box;
        Ref<SceneObject> holder = box->Find("Holder");
        StepsUntilSettled(holder, c.dt);  // the step comes from the frame of the close
        box->GetComponent<AlertMessageController>()->CloseAlertBox();
        // The first step is taken at once; the box goes in the frame that finds scale <= 0.
        const int frames = FramesUntilGone(boxRef, c.dt);
        // At 1/60 the 13/12 scale needs thirteen steps of 1/12. One is taken in the close call,
        // twelve frames take the rest and the thirteenth frame destroys the box. Rounding can
        // leave a scale just above 0, which costs one more frame, hence the range of two counts.
        EXPECT_GE(frames, c.frames - 1) << "dt " << c.dt;
        EXPECT_LE(frames, c.frames) << "dt " << c.dt;
    }
}

TEST_F(Boxes, ConfirmShrinksInSixFixedSteps) {
    // Two very different frame times must give the same scales, because this shrink takes 0.2 per
    // frame whatever dt is.
    for (float dt : {1.f / 60.f, 1.f / 20.f}) {
        SceneObject* box = Make("confirmBox");
        Ref<SceneObject> boxRef = box;
        Ref<SceneObject> holder = box->Find("Holder");
        // Growth is run at 1/60 in both cases, so that each shrink starts from the same 13/12.
        StepsUntilSettled(holder, 1.f / 60.f);
        ASSERT_NEAR(ScaleOf(holder), 13.f / 12.f, 1e-4);
        box->GetComponent<ConfirmMessageController>()->CloseConfirmBox();
        // The close call has already taken the first step, so the list starts at 0.8833 and five
        // frames add the other values.
        std::vector<float> scales{ScaleOf(holder)};
        while (boxRef) {
            scene.Frame(dt);
            if (boxRef) scales.push_back(ScaleOf(holder));
        }
        // 1.0833 -> 0.8833 ... -> -0.1167 after the sixth step; the next frame destroys it.
        ASSERT_EQ(scales.size(), 6u) << "dt " << dt;
        EXPECT_NEAR(scales.back(), 13.f / 12.f - 1.2f, 1e-4) << "may pass below 0";
    }
}

TEST_F(Boxes, ClosingAConfirmBoxRestoresNormalSpeed) {
    for (float scale : {0.f, 0.01f, 1.f}) {
        SceneObject* box = Make("confirmBox");
        scene.Frame(1.f / 60.f);
        Time::timeScale = scale;
        box->GetComponent<ConfirmMessageController>()->CloseConfirmBox();
        // No frame runs between the close and this check: the speed must be back when the call
        // returns, not when the box has gone.
        EXPECT_FLOAT_EQ(Time::timeScale, 1.f) << "from " << scale;
        scene.DestroyImmediate(box);
    }
}

TEST_F(Boxes, ClosingTwiceShrinksTwiceAsFastAndDestroysOnce) {
    SceneObject* box = Make("alertBox");
    Ref<SceneObject> boxRef = box;
    Ref<SceneObject> holder = box->Find("Holder");
    StepsUntilSettled(holder, 1.f / 60.f);
    auto* c = box->GetComponent<AlertMessageController>();
    c->CloseAlertBox();
    // Each close starts its own shrink. Both take a step at once, leaving 11/12, and then remove
    // 1/6 per frame together, so about six frames are enough instead of thirteen.
    c->CloseAlertBox();
    const int frames = FramesUntilGone(boxRef, 1.f / 60.f);
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, 8);
}

TEST_F(Boxes, ClosedWhileGrowingStillGoesAway) {
    SceneObject* box = Make("alertBox");
    Ref<SceneObject> boxRef = box;
    scene.Frame(1.f / 60.f);
    scene.Frame(1.f / 60.f);
    // After two frames the holder is only at about 2/12, so the close comes while growth is still
    // running and must win over it.
    box->GetComponent<AlertMessageController>()->CloseAlertBox();
    EXPECT_LT(FramesUntilGone(boxRef, 1.f / 60.f), 20);
}

TEST_F(Boxes, SetParentPlacesTheBoxOnTheCanvasAtFullScale) {
    for (const char* name : {"alertBox", "confirmBox"}) {
        SceneObject* box = Make(name);
        // Odd values are set first, so that the checks below prove SetParent resets them. The
        // scale here is the box's own, not that of the growing holder.
        box->transform().SetLocalPosition({5, 6, 0});
        box->transform().SetLocalScale({3, 3, 3});
        if (auto* a = box->GetComponent<AlertMessageController>()) a->SetParent(*canvas);
        if (auto* c = box->GetComponent<ConfirmMessageController>()) c->SetParent(*canvas);
        EXPECT_EQ(box->transform().parent(), &canvas->transform()) << name;
        EXPECT_EQ(box->transform().localPosition(), (Vec3{0, 0, 0})) << name;
        EXPECT_EQ(box->transform().localScale(), (Vec3{1, 1, 1})) << name;
        // The backdrop covers the canvas and takes touches.
        auto* backdrop = box->GetComponent<Image>();
        ASSERT_NE(backdrop, nullptr);
        EXPECT_TRUE(backdrop->raycastTarget);
        EXPECT_EQ(box->GetComponent<UIRect>()->anchorMax, (Vec2{1, 1}));
    }
}

TEST_F(Boxes, AlertMessageIsTheFirstTextOfTheBox) {
    SceneObject* box = Make("alertBox");
    auto* a = box->GetComponent<AlertMessageController>();
    a->SetParent(*canvas);
    a->SetAlertMessage("Not Enough Aura");
    std::vector<Text*> texts;
    box->GetComponentsInChildren<Text>(texts, true);
    ASSERT_GE(texts.size(), 2u);
    // The message goes to the first text in child order, so a text placed before it in the
    // template would receive the message instead.
    EXPECT_EQ(texts[0]->text, "Not Enough Aura");
    EXPECT_NE(texts[1]->text, "Not Enough Aura") << "the button label is left alone";
}

TEST_F(Boxes, ConfirmTextsAndListenersAfterTheCloseAction) {
    SceneObject* box = Make("confirmBox");
    Ref<SceneObject> boxRef = box;
    auto* c = box->GetComponent<ConfirmMessageController>();
    c->SetParent(*canvas);
    c->SetConfirmTitle("Exit");
    c->SetConfirmMessage("Are you sure?");
    c->SetPositiveButtonText("Exit");
    c->SetNegativeButtonText("Cancel");
    EXPECT_EQ(c->confirmTitle->text, "Exit");
    EXPECT_EQ(c->confirmMsg->text, "Are you sure?");
    EXPECT_EQ(c->positiveBtn->GetComponentInChildren<Text>(true)->text, "Exit");
    EXPECT_EQ(c->negativeBtn->GetComponentInChildren<Text>(true)->text, "Cancel");

    std::vector<float> seen;  // the time scale each listener saw
    c->AddPositiveListener([&] { seen.push_back(Time::timeScale); });
    // The -1 marks the second listener, so the expected list also proves that listeners run in the
    // order they were added.
    c->AddPositiveListener([&] { seen.push_back(-1.f); });
    scene.Frame(1.f / 60.f);
    Time::timeScale = 0.01f;
    c->positiveBtn->GetComponent<Button>()->onClick.Raise();
    // The template's close action ran first: the time scale was already back to 1.
    EXPECT_EQ(seen, (std::vector<float>{1.f, -1.f}));
    EXPECT_LT(FramesUntilGone(boxRef, 1.f / 60.f), 30);
}

TEST_F(Boxes, NegativeButtonClosesTooWithoutACallerAction) {
    SceneObject* box = Make("confirmBox");
    Ref<SceneObject> boxRef = box;
    auto* c = box->GetComponent<ConfirmMessageController>();
    bool positive = false;
    c->AddPositiveListener([&] { positive = true; });
    scene.Frame(1.f / 60.f);
    c->negativeBtn->GetComponent<Button>()->onClick.Raise();
    EXPECT_LT(FramesUntilGone(boxRef, 1.f / 60.f), 30);
    EXPECT_FALSE(positive);
}

TEST_F(Boxes, AlertOkButtonCloses) {
    SceneObject* box = Make("alertBox");
    Ref<SceneObject> boxRef = box;
    scene.Frame(1.f / 60.f);
    box->Find("Holder/OkButton")->GetComponent<Button>()->onClick.Raise();
    EXPECT_LT(FramesUntilGone(boxRef, 1.f / 60.f), 30);
}

TEST_F(Boxes, AnOpenBoxCoversTheControlsBelowIt) {
    UISystem* ui = scene.EmplaceSystem<UISystem>(scene);
    SceneObject* below = scene.CreateObject("Play", canvas);
    below->AddComponent<UIRect>()->Stretch();
    auto* belowImage = below->AddComponent<Image>();
    below->AddComponent<Button>();
    const Vec2 centre{Screen::width * 0.5f, Screen::height * 0.5f};
    // Without the box the button's image must be hit, otherwise the later check that it is not hit
    // would prove nothing.
    ASSERT_EQ(ui->Raycast(centre), belowImage);

    SceneObject* box = Make("confirmBox");
    box->GetComponent<ConfirmMessageController>()->SetParent(*canvas);
    scene.Frame(1.f / 60.f);
    Graphic* hit = ui->Raycast(centre);
    ASSERT_NE(hit, nullptr);
    EXPECT_NE(hit, belowImage);
    bool insideBox = false;
    // After one frame the panel is still tiny, so the test accepts any graphic of the box. The
    // walk starts at the hit object itself because the backdrop sits on the box's root.
    for (Transform* t = &hit->transform(); t; t = t->parent()) insideBox |= t == &box->transform();
    EXPECT_TRUE(insideBox);
    // A corner, outside the panel, is still the box's backdrop.
    EXPECT_EQ(ui->Raycast({2.f, 2.f}), box->GetComponent<Image>());
}

}  // namespace
}  // namespace vm::test
