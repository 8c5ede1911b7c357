/*
 * Checks a meteor's flight, its end by time or by contact, and its trail. Each test instantiates
 * the template directly, steps 1/60 s frames and reads the outcome from the scene. A Ref holds a
 * meteor that may be destroyed, since it tests false afterwards.
 */
#include "objects/MeteorScript.h"

#include "ObjectsFixture.h"
#include "platform/render/Renderers.h"

namespace vm::test {
namespace {

class MeteorTest : public ObjectsWorld {
  protected:
    void SetUp() override {
        ObjectsWorld::SetUp();
        rocket->transform().SetPosition({0, -200, 0});  // out of every meteor's way
    }
    SceneObject* Meteor(Vec3 at) { return scene().Instantiate(T("meteor"), at); }
};

TEST_F(MeteorTest, FliesLeftAtFortyAndIsGoneAfterTenSeconds) {
    Ref<SceneObject> m(Meteor({30, 5, 0}));
    Frames(1);
    auto* script = m->GetComponent<MeteorScript>();
    EXPECT_EQ(script->moveDirection, (Vec3{-40, 0, 0}));
    const Vec3 start = m->transform().position();
    Frames(60);
    EXPECT_NEAR(m->transform().position().x - start.x, -40.f, 0.01f);
    EXPECT_NEAR(m->transform().position().y, 5.f, 1e-4f);

    // 1 + 60 + 533 frames make 594, so x should be 30 - 396 = -366; the tolerance is far below one
    // frame's 0.67 units.
    Frames(9 * 60 - 7);  // 9.9 s of flight since its first frame
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->transform().position().x, 30.f - 40.f * 594.f / 60.f, 0.05f);  // ~400 units
    Frames(8);
    EXPECT_FALSE(m);
    EXPECT_EQ(Explosions(), 0);
}

TEST_F(MeteorTest, ContactOnScreenExplodesOffScreenVanishesQuietly) {
    struct Case {
        float x;
        bool explodes;
    } cases[] = {{30, true}, {120, false}};
    // Effects stay in the scene, so the expected count is a running total.
    int explosions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // The wall's near face is 5.5 units away and 20 frames cover 13.3, so both meteors reach
        // it.
        SceneObject* wall = Wall({c.x - 6, 0, 0}, {1, 10});
        Ref<SceneObject> m(Meteor({c.x, 0, 0}));
        Frames(20);
        EXPECT_FALSE(m);
        explosions += c.explodes ? 1 : 0;
        EXPECT_EQ(Explosions(), explosions);
        scene().DestroyImmediate(wall);
    }
}

TEST_F(MeteorTest, TrailIsSwitchedOnAndSizedToTheMeteor) {
    SceneObject* m = Meteor({30, 0, 0});
    auto* trail = m->GetComponentInChildren<TrailRenderer>();
    ASSERT_NE(trail, nullptr);
    EXPECT_FALSE(trail->emitting);
    Frames(1);
    EXPECT_TRUE(trail->emitting);
    EXPECT_FLOAT_EQ(trail->widthMultiplier, m->transform().localScale().x);
}

}  // namespace
}  // namespace vm::test
