// The aura pickup and the rocket's three zones: the collector draws auras in and counts
// obstacles that leave it, the pickup zone collects, the shield zone handles pickups.
#include "ObjectsFixture.h"
#include "objects/AuraCollector.h"
#include "objects/AuraMovement.h"

namespace vm::test {
namespace {

class AuraZonesTest : public ObjectsWorld {
  protected:
    SceneObject* CollectorZone() const { return rocket->Find("CollectorZone"); }
    // An aura placed by the cave builder: a child of the pool holder, where it was put.
    SceneObject* Aura(Vec3 at) {
        SceneObject* a = Pooled("aura");
        a->transform().SetPosition(at);
        return a;
    }
    SceneObject* Rock(Vec3 at, float size = 2.f) {
        SceneObject* a = Pooled("asteroid");
        a->transform().SetPosition(at);
        a->transform().SetLocalScale({size, size, 1});
        a->GetComponent<Rigidbody2D>()->SetVelocity({0, 0});
        return a;
    }
};

TEST_F(AuraZonesTest, CollectorDrawsAurasInAtOnePointTwoTimesTheRocketSpeed) {
    SceneObject* a = Aura({6, 6, 0});  // 8.5 units away: inside the collector zone only
    auto* move = a->GetComponent<AuraMovement>();
    EXPECT_FALSE(move->moveTowards);
    Frames(1);
    ASSERT_EQ(move->moveTowards.Get(), CollectorZone());
    EXPECT_FLOAT_EQ(move->speed, 60.f);  // rocket speed 50

    // At most speed x dt a frame, straight at the zone.
    const Vec3 before = a->transform().position();
    Frames(1);
    EXPECT_NEAR(Vec3::Distance(before, a->transform().position()), 1.f, 1e-4f);
    EXPECT_EQ(auras, 0);  // not yet in the pickup zone
}

TEST_F(AuraZonesTest, DrawnAuraLandsOnItsTargetWithoutOvershoot) {
    rocket->transform().SetPosition({0, -200, 0});  // no zone meddles
    SceneObject* target = scene().CreateObject("Target");
    target->transform().SetPosition({2.5f, 0, 0});
    SceneObject* a = Aura({0, -30, 0});  // far from every zone
    auto* move = a->GetComponent<AuraMovement>();
    move->SetMoveTowards(target, 60.f);
    Frames(2);
    EXPECT_NEAR(a->transform().position().x, 2.5f * 2.f / Vec2(2.5f, 30).Length(), 1e-3f);
    Frames(40);
    EXPECT_EQ(a->transform().position(), target->transform().position());
    // The target gone (the rocket destroyed): the aura stops where it is.
    target->transform().SetPosition({2.5f, -10, 0});
    scene().DestroyImmediate(target);
    Frames(2);
    EXPECT_EQ(a->transform().position(), (Vec3{2.5f, 0, 0}));
}

TEST_F(AuraZonesTest, ReusedAuraWaitsAndASecondEntrySetsTargetAgain) {
    SceneObject* a = Aura({6, 6, 0});
    auto* move = a->GetComponent<AuraMovement>();
    Frames(1);
    ASSERT_TRUE(move->moveTowards);
    move->GetComponent<ObjectPooler>()->ReturnToPool();
    a->SetActive(true);  // handed out again
    EXPECT_FALSE(move->moveTowards);

    // Out of the zone and back in: target and speed set again.
    a->transform().SetPosition({0, -40, 0});
    Frames(1);
    move->speed = 1.f;
    a->transform().SetPosition({6, 6, 0});
    Frames(1);
    EXPECT_EQ(move->moveTowards.Get(), CollectorZone());
    EXPECT_FLOAT_EQ(move->speed, 60.f);
}

TEST_F(AuraZonesTest, OnlyThePickupZoneCollects) {
    SceneObject* a = Aura({0, 0, 0});
    Frames(1);
    EXPECT_EQ(auras, 1);
    EXPECT_FALSE(a->activeInHierarchy());  // recycled by the rocket

    // A shield pickup touching the pickup zone but not the shield zone stays.
    const ObjectsTuning& t = CurrentObjectsTuning();
    ASSERT_GT(t.rocketZones.pickupRadius, t.rocketZones.shieldRadius);
    const float between = (t.rocketZones.pickupRadius + t.rocketZones.shieldRadius) / 2;
    SceneObject* s = Pooled("shield");
    s->transform().SetPosition({between + t.shield.radius, 0, 0});
    Frames(2);
    EXPECT_TRUE(s->activeInHierarchy());
    s->transform().SetPosition({0, 0, 0});
    Frames(2);
    EXPECT_FALSE(s->activeInHierarchy());
}

TEST_F(AuraZonesTest, NearDeathPassesCountWhenObstaclesLeaveTheCollectorZone) {
    // Entering does nothing; leaving counts, whether it flies out or is recycled.
    SceneObject* a = Rock({8, 4, 0}, 2.f);  // 8.9 away, radius 0.9: in the collector only
    Frames(2);
    EXPECT_TRUE(nearDeath.empty());
    a->transform().SetPosition({40, 20, 0});
    Frames(2);
    EXPECT_EQ(nearDeath, (std::vector<int>{1}));

    SceneObject* b = Rock({-8, 4, 0}, 2.f);
    Frames(2);
    path->RecycleObject(b);
    Frames(1);
    EXPECT_EQ(nearDeath, (std::vector<int>{1, 1}));
}

TEST_F(AuraZonesTest, CrashIntoAnObstacleIsBalancedWhenTheRocketGoes) {
    SceneObject* near = Rock({7, 5, 0}, 2.f);  // within the collector zone only
    const Ref<SceneObject> crashed(rocket);      // reads empty once the rocket is freed
    Frames(2);
    Rock({1.5f, 0, 0}, 2.f);  // into the shield zone, no shield: a crash
    Frames(2);
    Frames(1);
    EXPECT_FALSE(crashed && crashed->activeInHierarchy() && !crashed->destroyMarked());
    // -1 of the crash first, then both rocks leave the vanished zone.
    EXPECT_EQ(nearDeath, (std::vector<int>{-1, 1, 1}));
    EXPECT_TRUE(near->activeInHierarchy());
}

}  // namespace
}  // namespace vm::test
