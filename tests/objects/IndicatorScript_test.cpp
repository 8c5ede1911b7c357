#include "objects/IndicatorScript.h"

#include "ObjectsFixture.h"

namespace vm::test {
namespace {

class IndicatorTest : public ObjectsWorld {
  protected:
    void SetUp() override {
        ObjectsWorld::SetUp();
        target = scene().CreateObject("Target");
        indicator = scene().Instantiate(T("indicator"), {}, {}, layer);
        script = indicator->GetComponent<IndicatorScript>();
        script->SetTarget(target, Color{1, 0, 0, 1}, 0);
    }
    Image* image() const { return indicator->GetComponent<Image>(); }
    Vec3 local() const { return indicator->transform().localPosition(); }

    SceneObject* target = nullptr;
    SceneObject* indicator = nullptr;
    IndicatorScript* script = nullptr;
};

TEST_F(IndicatorTest, BindingStartsFarOffScreenTintedAndScaled) {
    EXPECT_EQ(local(), (Vec3{0, 10000, 0}));
    EXPECT_EQ(indicator->transform().localScale(), (Vec3{0.25f, 0.15f, 1}));
    EXPECT_EQ(image()->color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(script->ifTargetSet);
    EXPECT_EQ(script->layerPlacement.Get(), layer);

    // A meteor's arrow points the other way.
    SceneObject* other = scene().Instantiate(T("indicator"), {}, {}, layer);
    other->GetComponent<IndicatorScript>()->SetTarget(target, Color{1, 0, 0, 1}, 180);
    EXPECT_NEAR(other->transform().localRotation().ZDegrees(), 180.f, 1e-3f);
    EXPECT_LT(other->GetComponent<Image>()->sprite.uv.width, 0.f);
}

TEST_F(IndicatorTest, HiddenWithinTheScreensWidthEdgesIncluded) {
    // 10 pixels per unit: x = +-40 is exactly the screen's edge.
    const Vec3 inside[] = {{0, 0, 0}, {-40, 0, 0}, {40, 5, 0}, {10, 60, 0}, {-20, -90, 0}};
    for (Vec3 p : inside) {
        SCOPED_TRACE(p.x);
        SCOPED_TRACE(p.y);
        target->transform().SetPosition(p);
        Frames(1);
        EXPECT_EQ(image()->color.a, 0.f);
        EXPECT_EQ(image()->color.r, 1.f);         // colour kept
        EXPECT_EQ(local(), (Vec3{0, 10000, 0}));  // keeps its last position
    }
}

TEST_F(IndicatorTest, ShownAndClampedToTheEdgeOutsideTheWidth) {
    struct Case {
        Vec3 world;
        Vec2 local;  // pixels from the centre over the layer's scale
    } cases[] = {
        // The arrow is 55 x 33 pixels: its centre stays half of that inside the edges.
        {{-41, 0, 0}, {-372.5f, 0}},
        {{-90, 12, 0}, {-372.5f, 120}},
        {{55, -7, 0}, {372.5f, -70}},
        {{70, 300, 0}, {372.5f, 183.5f}},  // clamped in height too
        {{-70, -300, 0}, {-372.5f, -183.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world.x);
        target->transform().SetPosition(c.world);
        Frames(1);
        EXPECT_EQ(image()->color.a, 1.f);
        EXPECT_NEAR(local().x, c.local.x, 1e-3f);
        EXPECT_NEAR(local().y, c.local.y, 1e-3f);
        EXPECT_NEAR(indicator->GetComponent<UIRect>()->anchoredPosition.x, c.local.x, 1e-3f);
    }
    // Back inside: hidden where it was.
    target->transform().SetPosition({0, 0, 0});
    Frames(1);
    EXPECT_EQ(image()->color.a, 0.f);
    EXPECT_NEAR(local().x, -372.5f, 1e-3f);
}

TEST_F(IndicatorTest, WholeArrowStaysOnScreenAtBothEdges) {
    struct Case {
        Vec3 world;
        int screenW, screenH;
    } cases[] = {
        {{500, 0, 0}, 800, 400},     {{-500, 0, 0}, 800, 400},  {{500, 900, 0}, 800, 400},
        {{-500, -900, 0}, 800, 400}, {{900, 30, 0}, 1600, 800},  // canvas scaled by 2
        {{-900, -30, 0}, 1600, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world.x);
        SCOPED_TRACE(c.screenW);
        Screen::width = c.screenW;
        Screen::height = c.screenH;
        target->transform().SetPosition(c.world);
        Frames(1);
        ASSERT_EQ(image()->color.a, 1.f);
        const Rect r = indicator->GetComponent<UIRect>()->screenRect();
        EXPECT_GT(r.width, 1.f);
        EXPECT_GE(r.x, -1e-3f);
        EXPECT_GE(r.y, -1e-3f);
        EXPECT_LE(r.xMax(), float(c.screenW) + 1e-3f);
        EXPECT_LE(r.yMax(), float(c.screenH) + 1e-3f);
        // Against the edge it points to, not pulled further in.
        const float gap = c.world.x > 0 ? float(c.screenW) - r.xMax() : r.x;
        EXPECT_NEAR(gap, 0.f, 1e-2f);
    }
}

TEST_F(IndicatorTest, LayerScaleConvertsPixelsToLocalUnits) {
    layer->transform().SetLocalScale({2, 4, 1});
    target->transform().SetPosition({-90, 12, 0});
    Frames(1);
    EXPECT_NEAR(local().x, -186.25f, 1e-3f);
    EXPECT_NEAR(local().y, 30.f, 1e-3f);
}

TEST_F(IndicatorTest, DestroyedTheFrameAfterItsTargetGoesOrIsParked) {
    Ref<SceneObject> gone(indicator);
    scene().Destroy(target);
    Frames(1);  // the target goes at the end of this frame
    EXPECT_TRUE(gone);
    Frames(1);  // the indicator sees it gone and goes at the end of this one
    EXPECT_FALSE(gone);

    // A missile back in its pool is inactive: its indicator goes too.
    SceneObject* missile = Pooled("missile");
    missile->transform().SetPosition({-60, 0, 0});  // idle, off screen
    SceneObject* ind = scene().Instantiate(T("indicator"), {}, {}, layer);
    ind->GetComponent<IndicatorScript>()->SetTarget(missile, Color{1, 0, 0, 1}, 0);
    Ref<SceneObject> r(ind);
    Frames(2);
    EXPECT_TRUE(r);
    missile->GetComponent<ObjectPooler>()->ReturnToPool();
    Frames(2);
    EXPECT_FALSE(r);
}

TEST_F(IndicatorTest, UnboundIndicatorStays) {
    SceneObject* loose = scene().Instantiate(T("indicator"), {}, {}, layer);
    Ref<SceneObject> r(loose);
    Frames(3);
    EXPECT_TRUE(r);
}

}  // namespace
}  // namespace vm::test
