#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"

using namespace vm;
using vm::test::UiFixture;

namespace {

// Two overlapping buttons: "under" at the left, "over" (drawn later) to its right; they
// share the strip x 1000..1050 (canvas centre is 960, 540; screen 1920 x 1080 so pixels
// equal units).
class Clicks : public UiFixture {
  protected:
    Clicks() {
        under = MakeButton(canvasObj, "under", {0, 0}, {200, 100}, &underClicks);
        over = MakeButton(canvasObj, "over", {140, 0}, {200, 100}, &overClicks);
    }
    static constexpr Vec2 kOverlap{1030, 540}, kUnderOnly{900, 540}, kOverOnly{1150, 540},
        kNothing{100, 100};
    Button *under, *over;
    int underClicks = 0, overClicks = 0;
};

}  // namespace

TEST_F(Clicks, ReachOnlyTheTopmostElement) {
    struct Case {
        Vec2 at;
        int under, over;
    };
    for (const Case& c : {Case{kOverlap, 0, 1}, Case{kUnderOnly, 1, 0}, Case{kOverOnly, 0, 1},
                          Case{kNothing, 0, 0}}) {
        underClicks = overClicks = 0;
        Click(c.at);
        EXPECT_EQ(underClicks, c.under) << c.at.x;
        EXPECT_EQ(overClicks, c.over) << c.at.x;
    }
}

TEST_F(Clicks, ActionsRunInTheOrderAddedAndEarlierOnesStay) {
    std::vector<std::string> order;
    over->onClick.Add([&] { order.push_back("second"); });
    over->onClick.Add([&] { order.push_back("third"); });
    Click(kOverOnly);
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "third"}));
}

TEST_F(Clicks, ABoxOnTopCoversWhatIsUnderIt) {
    // A panel placed last covers both buttons; a non-interactable button does the same.
    SceneObject* box = Element(canvasObj, "box", {0, 0}, {800, 400});
    box->AddComponent<Image>();
    Click(kOverlap);
    Click(kUnderOnly);
    EXPECT_EQ(underClicks + overClicks, 0);
    EXPECT_FALSE(Input::IsPointerOverControl());

    // Text does not catch touches by default, so a label over a button lets it through.
    box->SetActive(false);
    SceneObject* label = Element(canvasObj, "label", {0, 0}, {800, 400});
    label->AddComponent<Text>()->text = "Play";
    Click(kUnderOnly);
    EXPECT_EQ(underClicks, 1);

    over->interactable = false;
    Click(kOverlap);
    EXPECT_EQ(underClicks, 1);
    EXPECT_EQ(overClicks, 0);
}

TEST_F(Clicks, HigherSortingOrderCanvasIsOnTop) {
    // A canvas created first but sorted above the main one.
    SceneObject* top = scene.CreateObject("TopCanvas");
    top->AddComponent<Canvas>()->sortingOrder = 5;
    int topClicks = 0;
    MakeButton(top, "top", {0, 0}, {1920, 1080}, &topClicks);
    Click(kOverlap);
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(overClicks, 0);
    top->GetComponent<Canvas>()->sortingOrder = -1;
    Click(kOverlap);
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(overClicks, 1);
}

TEST_F(Clicks, CanvasGroupSwitchesOffItsSubtree) {
    // Move "over" under a group; "under" stays outside it.
    SceneObject* groupObj = scene.CreateObject("group", canvasObj);
    groupObj->AddComponent<UIRect>()->Stretch();
    auto* group = groupObj->AddComponent<CanvasGroup>();
    over->transform().SetParent(&groupObj->transform(), false);

    group->interactable = false;  // still catches touches, but nothing in it reacts
    Click(kOverOnly);
    Click(kOverlap);
    EXPECT_EQ(overClicks, 0);
    EXPECT_EQ(underClicks, 0);
    EXPECT_FALSE(over->IsInteractable());

    group->interactable = true;
    group->blocksRaycasts = false;  // touches pass through to what is under it
    Click(kOverOnly);
    Click(kOverlap);
    EXPECT_EQ(overClicks, 0);
    EXPECT_EQ(underClicks, 1);

    group->SetEnabled(false);  // a disabled group switches nothing off
    Click(kOverOnly);
    EXPECT_EQ(overClicks, 1);
}

TEST_F(Clicks, PressAndReleaseMustBeOnTheSameControl) {
    MouseDown(kUnderOnly);
    MouseUp(kOverOnly);
    EXPECT_EQ(underClicks + overClicks, 0);

    // Sliding off and back on before the release still clicks.
    MouseDown(kUnderOnly);
    Frame([] { Input::FeedMouseMove(kNothing); });
    EXPECT_FALSE(under->currentState() == Selectable::State::Pressed);
    Frame([] { Input::FeedMouseMove(kUnderOnly); });
    EXPECT_EQ(under->currentState(), Selectable::State::Pressed);
    MouseUp(kUnderOnly);
    EXPECT_EQ(underClicks, 1);

    // A press on nothing does not click a control the pointer is released on.
    MouseDown(kNothing);
    MouseUp(kUnderOnly);
    EXPECT_EQ(underClicks, 1);

    // A control that turns non-interactable while held does not click.
    MouseDown(kUnderOnly);
    under->interactable = false;
    MouseUp(kUnderOnly);
    EXPECT_EQ(underClicks, 1);
}

TEST_F(Clicks, TouchesClickLikeTheMouse) {
    // Press and release over two frames.
    Frame([] { Input::FeedTouchDown(3, kOverOnly); });
    Frame([] { Input::FeedTouchUp(3, kOverOnly); });
    EXPECT_EQ(overClicks, 1);
    // A tap that goes down and up within one frame.
    Frame([] {
        Input::FeedTouchDown(4, kUnderOnly);
        Input::FeedTouchUp(4, kUnderOnly);
    });
    EXPECT_EQ(underClicks, 1);
    // A second finger neither steals the press nor clicks on its own.
    Frame([] { Input::FeedTouchDown(1, kOverOnly); });
    Frame([] { Input::FeedTouchDown(2, kUnderOnly); });
    Frame([] { Input::FeedTouchUp(2, kUnderOnly); });
    Frame([] { Input::FeedTouchUp(1, kOverOnly); });
    EXPECT_EQ(overClicks, 2);
    EXPECT_EQ(underClicks, 1);
    // Mouse events that mirror the same touch do not click twice.
    Frame([] {
        Input::FeedTouchDown(5, kOverOnly);
        Input::FeedMouseMove(kOverOnly);
        Input::FeedMouseButton(0, true);
    });
    Frame([] {
        Input::FeedTouchUp(5, kOverOnly);
        Input::FeedMouseButton(0, false);
    });
    EXPECT_EQ(overClicks, 3);
}

TEST_F(Clicks, PointerOverControl) {
    struct Case {
        Vec2 at;
        bool over;
    };
    for (const Case& c : {Case{kOverOnly, true}, Case{kUnderOnly, true}, Case{kNothing, false}}) {
        Frame([&] { Input::FeedMouseMove(c.at); });
        EXPECT_EQ(Input::IsPointerOverControl(), c.over) << c.at.x;
    }
    // The first touch counts before the mouse.
    Frame([] {
        Input::FeedMouseMove(kNothing);
        Input::FeedTouchDown(0, kOverOnly);
    });
    EXPECT_TRUE(Input::IsPointerOverControl());
    Frame([] { Input::FeedTouchMove(0, kNothing); });
    EXPECT_FALSE(Input::IsPointerOverControl());
    Frame([] { Input::FeedTouchUp(0, kNothing); });

    // A control that cannot be used is not a control to steer around.
    over->interactable = false;
    Frame([] { Input::FeedMouseMove(kOverOnly); });
    EXPECT_FALSE(Input::IsPointerOverControl());
    // Inactive controls neither.
    under->gameObject().SetActive(false);
    Frame([] { Input::FeedMouseMove(kUnderOnly); });
    EXPECT_FALSE(Input::IsPointerOverControl());
}

TEST(UISystemLifetime, HookAnswersNoOnceTheSystemIsGone) {
    Input::Reset();
    Screen::width = 1920;
    Screen::height = 1080;
    {
        Scene scene;
        scene.EmplaceSystem<UISystem>(scene);
        SceneObject* c = scene.CreateObject("Canvas");
        c->AddComponent<Canvas>();
        SceneObject* b = scene.CreateObject("b", c);
        b->AddComponent<UIRect>()->Stretch();
        b->AddComponent<Image>();
        b->AddComponent<Button>();
        EXPECT_EQ(UISystem::Instance()->SelectableAt({10, 10}), b->GetComponent<Button>());
        Input::FeedMouseMove({10, 10});
        EXPECT_TRUE(Input::IsPointerOverControl());
    }
    EXPECT_EQ(UISystem::Instance(), nullptr);
    EXPECT_FALSE(Input::IsPointerOverControl());
    EXPECT_TRUE(Canvas::all().empty());
    Input::Reset();
}
