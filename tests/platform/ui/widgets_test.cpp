#include <gtest/gtest.h>

#include <vector>

#include "UiFixture.h"
#include "platform/core/Time.h"

using namespace vm;
using vm::test::UiFixture;

namespace {

void ExpectRect(Rect actual, Rect expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

void ExpectColor(Color a, Color b, float tol = 1e-4f) {
    EXPECT_NEAR(a.r, b.r, tol);
    EXPECT_NEAR(a.g, b.g, tol);
    EXPECT_NEAR(a.b, b.b, tol);
    EXPECT_NEAR(a.a, b.a, tol);
}

// A 200 x 300 stack centred on the canvas (x 860..1060, y 390..690), with three children
// of heights 50, 30 and 20 whose anchors and pivots start out arbitrary.
class Layout : public UiFixture {
  protected:
    Layout() {
        groupObj = Element(canvasObj, "stack", {0, 0}, {200, 300});
        group = groupObj->AddComponent<VerticalLayoutGroup>();
        group->paddingTop = 10;
        group->paddingBottom = 20;
        group->paddingLeft = 10;
        group->paddingRight = 30;
        group->spacing = 5;
        const float heights[] = {50, 30, 20};
        for (float h : heights) {
            SceneObject* c = Element(groupObj, "item", {37, -12}, {80, h});
            c->GetComponent<UIRect>()->pivot = {0.2f, 0.9f};
            items.push_back(c);
        }
    }
    Rect RectOf(int i) const { return items[size_t(i)]->GetComponent<UIRect>()->canvasRect(); }
    SceneObject* groupObj;
    VerticalLayoutGroup* group;
    std::vector<SceneObject*> items;
};

}  // namespace

TEST_F(Layout, StacksActiveChildrenTopToBottom) {
    Frame();  // arranged in LateUpdate
    ExpectRect(RectOf(0), {870, 630, 160, 50});
    ExpectRect(RectOf(1), {870, 595, 160, 30});
    ExpectRect(RectOf(2), {870, 570, 160, 20});

    // An inactive child leaves no gap; heights may change between frames.
    items[1]->SetActive(false);
    items[2]->GetComponent<UIRect>()->sizeDelta.y = 40;
    Frame();
    ExpectRect(RectOf(0), {870, 630, 160, 50});
    ExpectRect(RectOf(2), {870, 585, 160, 40});
}

TEST_F(Layout, AlignmentAndOwnWidths) {
    group->childControlWidth = false;  // keep 80 wide, centred in the inner 160
    struct Case {
        VerticalLayoutGroup::Align align;
        float firstTop;  // canvas y of the first child's top edge
    };
    // Inner height 270, content 110: top at 680, middle 80 lower, bottom 160 lower.
    for (const Case& c :
         {Case{VerticalLayoutGroup::Align::Top, 680}, Case{VerticalLayoutGroup::Align::Middle, 600},
          Case{VerticalLayoutGroup::Align::Bottom, 520}}) {
        group->childAlignment = c.align;
        group->Arrange();
        ExpectRect(RectOf(0), {910, c.firstTop - 50, 80, 50});
        ExpectRect(RectOf(2), {910, c.firstTop - 110, 80, 20});
    }
}

TEST_F(UiFixture, ToggleFlipsOnClickAndShowsItsGraphic) {
    SceneObject* o = Element(canvasObj, "toggle", {0, 0}, {100, 100});
    o->AddComponent<Image>();
    SceneObject* check = Element(o, "check", {0, 0}, {60, 60});
    auto* mark = check->AddComponent<Image>();
    mark->raycastTarget = false;
    auto* t = o->AddComponent<Toggle>();
    t->graphic = mark;
    std::vector<bool> changes;
    t->onValueChanged.Add([&](bool on) { changes.push_back(on); });

    Frame();
    EXPECT_FALSE(mark->enabled());
    Click({960, 540});
    EXPECT_TRUE(t->isOn);
    EXPECT_TRUE(mark->enabled());
    Click({960, 540});
    EXPECT_FALSE(t->isOn);
    t->SetIsOn(false);  // no change, no event
    t->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(mark->enabled());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    t->interactable = false;
    Click({960, 540});
    EXPECT_TRUE(t->isOn);
}

TEST_F(UiFixture, ColourSetFadesInUnscaledTime) {
    Button* b = MakeButton(canvasObj, "b", {0, 0}, {200, 100}, nullptr);
    auto* img = b->GetComponent<Image>();
    img->color = {0.2f, 0.4f, 1, 1};  // the element's own colour is kept under the tint
    b->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    b->colors.disabledColor = {0.8f, 0.8f, 0.8f, 0.5f};
    b->colors.colorMultiplier = 1.5f;
    b->colors.fadeDuration = 0.1f;
    Time::timeScale = 0;  // a stopped game still animates its buttons

    Frame([] { Input::FeedMouseMove({100, 100}); });  // first state shows at once
    ExpectColor(img->tint, Color{1.5f, 1.5f, 1.5f, 1.5f});

    MouseDown({960, 540});  // one 1/60 s frame into a 0.1 s fade
    EXPECT_EQ(b->currentState(), Selectable::State::Pressed);
    const float f = (1.f / 60) / 0.1f;
    ExpectColor(img->tint,
                Color{1.5f, 1.5f, 1.5f, 1.5f} * (1 - f) + Color{0.75f, 0.75f, 0.75f, 1.5f} * f);
    for (int i = 0; i < 6; ++i) Frame();
    ExpectColor(img->tint, {0.75f, 0.75f, 0.75f, 1.5f});

    b->interactable = false;
    for (int i = 0; i < 7; ++i) Frame();
    EXPECT_EQ(b->currentState(), Selectable::State::Disabled);
    ExpectColor(img->tint, {1.2f, 1.2f, 1.2f, 0.75f});
    // What is drawn is colour x tint.
    const DrawList d = Draw();
    ASSERT_FALSE(d.vertices.empty());
    ExpectColor(d.vertices[0].color, {0.24f, 0.48f, 1.2f, 0.75f});
    Time::timeScale = 1;
}

TEST_F(UiFixture, SelectedAndHighlightedStates) {
    Button* a = MakeButton(canvasObj, "a", {-300, 0}, {200, 100}, nullptr);
    Button* b = MakeButton(canvasObj, "b", {300, 0}, {200, 100}, nullptr);
    Frame([] { Input::FeedMouseMove({960 + 300, 540}); });
    EXPECT_EQ(b->currentState(), Selectable::State::Highlighted);
    EXPECT_EQ(a->currentState(), Selectable::State::Normal);
    Click({960 - 300, 540});
    EXPECT_EQ(a->currentState(), Selectable::State::Selected);
    Click({100, 100});  // a press on nothing deselects
    EXPECT_EQ(a->currentState(), Selectable::State::Normal);
    // The simulated click goes through the same switch.
    int clicks = 0;
    b->onClick.Add([&] { ++clicks; });
    b->Click();
    b->interactable = false;
    b->Click();
    EXPECT_EQ(clicks, 1);
}

namespace {
// Game-side classes built on the UI's: they must be found as what they derive from.
class Badge : public Image {};
class Marker : public Component {};
}  // namespace

// GetComponent and the hit test find UI components by kind bits instead of dynamic_cast;
// each row must give what a dynamic_cast would, subclasses included.
TEST_F(UiFixture, UiComponentsAreFoundByWhatTheyDeriveFrom) {
    SceneObject* o = Element(canvasObj, "o", {0, 0}, {10, 10});
    auto* marker = o->AddComponent<Marker>();
    auto* badge = o->AddComponent<Badge>();
    auto* toggle = o->AddComponent<Toggle>();
    auto* group = o->AddComponent<CanvasGroup>();
    SceneObject* t = Element(canvasObj, "t", {0, 0}, {10, 10});
    auto* text = t->AddComponent<Text>();
    auto* button = t->AddComponent<Button>();

    const std::vector<Component*> all = {o->GetComponent<UIRect>(), marker, badge, toggle,
                                         group, t->GetComponent<UIRect>(), text, button,
                                         canvas};
    for (Component* c : all) {
        SCOPED_TRACE(typeid(*c).name());
        EXPECT_EQ(CastComponent<Canvas>(c), dynamic_cast<Canvas*>(c));
        EXPECT_EQ(CastComponent<UIRect>(c), dynamic_cast<UIRect*>(c));
        EXPECT_EQ(CastComponent<Graphic>(c), dynamic_cast<Graphic*>(c));
        EXPECT_EQ(CastComponent<Image>(c), dynamic_cast<Image*>(c));
        EXPECT_EQ(CastComponent<Text>(c), dynamic_cast<Text*>(c));
        EXPECT_EQ(CastComponent<CanvasGroup>(c), dynamic_cast<CanvasGroup*>(c));
        EXPECT_EQ(CastComponent<Selectable>(c), dynamic_cast<Selectable*>(c));
        EXPECT_EQ(CastComponent<Marker>(c), dynamic_cast<Marker*>(c));
    }
    // The first match in component order, as before.
    EXPECT_EQ(o->GetComponent<Graphic>(), badge);
    EXPECT_EQ(o->GetComponent<Image>(), badge);
    EXPECT_EQ(o->GetComponent<Selectable>(), toggle);
    EXPECT_EQ(o->GetComponent<Text>(), nullptr);
    EXPECT_EQ(t->GetComponent<Graphic>(), text);
    EXPECT_EQ(t->GetComponent<Image>(), nullptr);
    EXPECT_EQ(t->GetComponent<Selectable>(), button);
    EXPECT_EQ(canvasObj->GetComponent<Canvas>(), canvas);
    const SceneObject& co = *o;
    const Graphic* g = co.GetComponent<const Graphic>();
    EXPECT_EQ(g, badge);
}

// The scene's count of live controls, which lets the hit test answer "no control here"
// at once, must follow every way a component stops or starts being live.
TEST_F(UiFixture, LiveControlCountFollowsEnableActivateAndDestroy) {
    const auto controls = [&] { return scene.liveOfKind(ui::kKindSelectable); };
    EXPECT_EQ(controls(), 0u);
    int clicks = 0;
    Button* a = MakeButton(canvasObj, "a", {0, 0}, {200, 100}, &clicks);
    Button* b = MakeButton(canvasObj, "b", {0, 300}, {200, 100}, nullptr);
    EXPECT_EQ(controls(), 2u);
    a->SetEnabled(false);
    EXPECT_EQ(controls(), 1u);
    a->SetEnabled(false);  // no change
    EXPECT_EQ(controls(), 1u);
    b->gameObject().SetActive(false);
    EXPECT_EQ(controls(), 0u);
    // Nothing live: the pointer over a's rect is over no control, and a press does nothing.
    Input::FeedMouseMove({960, 540});
    EXPECT_FALSE(Input::IsPointerOverControl());
    Click({960, 540});
    EXPECT_EQ(clicks, 0);
    a->SetEnabled(true);
    EXPECT_EQ(controls(), 1u);
    Input::FeedMouseMove({960, 540});
    EXPECT_TRUE(Input::IsPointerOverControl());
    Click({960, 540});
    EXPECT_EQ(clicks, 1);
    b->gameObject().SetActive(true);
    EXPECT_EQ(controls(), 2u);
    scene.Destroy(&b->gameObject());
    Frame();
    EXPECT_EQ(controls(), 1u);
    scene.Destroy(static_cast<Component*>(a));  // the control alone; its image stays
    Frame();
    EXPECT_EQ(controls(), 0u);
    EXPECT_EQ(scene.liveOfKind(ui::kKindCanvas), 1u);
}
