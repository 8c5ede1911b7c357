#include <gtest/gtest.h>

#include "platform/core/Scene.h"

using namespace vm;

namespace {

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// World values are cached: once read, every later change of the object, of any ancestor
// or of the parent itself must show on the next read, three levels down.
TEST(Transform, CachedWorldPoseFollowsEveryChangeAbove) {
    Scene scene;
    SceneObject* a = scene.CreateObject("a");
    SceneObject* b = scene.CreateObject("b", a);
    SceneObject* c = scene.CreateObject("c", b);
    b->transform().SetLocalPosition({1, 0, 0});
    c->transform().SetLocalPosition({1, 0, 0});
    ExpectNear(c->transform().position(), {2, 0, 0});  // cached now

    a->transform().SetPosition({0, 5, 0});
    ExpectNear(c->transform().position(), {2, 5, 0});
    a->transform().SetRotationZ(90);  // b and c swing round a
    ExpectNear(b->transform().position(), {0, 6, 0});
    ExpectNear(c->transform().position(), {0, 7, 0});
    EXPECT_NEAR(c->transform().zDegrees(), 90, 1e-3f);
    a->transform().SetLocalScale({2, 2, 1});
    ExpectNear(c->transform().position(), {0, 9, 0});
    EXPECT_NEAR(c->transform().lossyScale().x, 2, 1e-5f);

    // A new parent keeps the world pose; moving the old one no longer moves c.
    SceneObject* d = scene.CreateObject("d");
    d->transform().SetPosition({-3, 0, 0});
    c->transform().SetParent(&d->transform());
    ExpectNear(c->transform().position(), {0, 9, 0});
    a->transform().SetPosition({100, 100, 0});
    ExpectNear(c->transform().position(), {0, 9, 0});
    d->transform().SetPosition({-2, 0, 0});
    ExpectNear(c->transform().position(), {1, 9, 0});
}

// The change counter moves with anything that moves the object in the world, and only then.
TEST(Transform, ChangeCounterMovesWithTheWorldPoseOnly) {
    Scene scene;
    SceneObject* parent = scene.CreateObject("parent");
    SceneObject* child = scene.CreateObject("child", parent);
    SceneObject* other = scene.CreateObject("other");
    const Transform& t = child->transform();
    uint64_t seen = t.changeCount();
    auto moved = [&] {
        const bool m = t.changeCount() != seen;
        seen = t.changeCount();
        return m;
    };
    (void)t.position();
    (void)t.zDegrees();
    EXPECT_FALSE(moved()) << "reading is not a change";
    child->transform().SetLocalPosition({1, 2, 0});
    EXPECT_TRUE(moved());
    parent->transform().SetPosition({3, 0, 0});
    EXPECT_TRUE(moved());
    parent->transform().SetRotationZ(30);
    EXPECT_TRUE(moved());
    parent->transform().SetLocalScale({2, 1, 1});
    EXPECT_TRUE(moved());
    other->transform().SetPosition({9, 9, 0});
    scene.CreateObject("grandchild", child)->transform().SetPosition({5, 5, 0});
    EXPECT_FALSE(moved()) << "a sibling or a child moving does not move this object";
    child->transform().SetParent(&other->transform());
    EXPECT_TRUE(moved());
}

// An angle given as an angle is kept as given (in [0, 360)); a rotation given as a
// quaternion is read back as its angle about z.
TEST(Transform, AnglesAboutTheViewAxis) {
    Scene scene;
    Transform& t = scene.CreateObject("o")->transform();
    const struct {
        float given, kept;
    } cases[] = {{0, 0}, {45, 45}, {-90, 270}, {360, 0}, {750, 30}, {-0.5f, 359.5f}};
    for (const auto& c : cases) {
        t.SetRotationZ(c.given);
        EXPECT_FLOAT_EQ(t.zDegrees(), c.kept) << c.given;
        EXPECT_NEAR(t.eulerAngles().z, c.kept, 2e-3f) << c.given;
    }
    t.SetRotation(Quat::FromZ(123));
    EXPECT_NEAR(t.zDegrees(), 123, 1e-3f);
    t.SetLocalEulerAngles({0, 0, 200});
    EXPECT_NEAR(t.zDegrees(), 200, 1e-3f);
}

// Pooled objects go from their pool's holder to the parent they are placed under and back:
// after the first trip the parent's child list has room for all of them, in any order.
TEST(Transform, ChildrenShuttlingBetweenTwoParentsNeedNoNewRoom) {
    Scene scene;
    SceneObject* pool = scene.CreateObject("pool");
    SceneObject* placed = scene.CreateObject("placed");
    std::vector<SceneObject*> items;
    for (int i = 0; i < 40; ++i) items.push_back(scene.CreateObject("item", pool));
    items[0]->transform().SetParent(&placed->transform());
    const Transform* const* room = placed->transform().children().data();
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 40; ++i) {
            SceneObject* o = items[static_cast<size_t>((i * 17 + round) % 40)];
            Transform* to = o->transform().parent() == &pool->transform() ? &placed->transform()
                                                                          : &pool->transform();
            o->transform().SetParent(to);
        }
        EXPECT_EQ(placed->transform().children().data(), room) << round;
    }
    EXPECT_EQ(pool->transform().childCount() + placed->transform().childCount(), 40u);
}

}  // namespace
