#include "objects/ObstacleMovementScript.h"

#include "ObjectsFixture.h"
#include "objects/LockRotation.h"

namespace vm::test {
namespace {

class ObstacleTest : public ObjectsWorld {
  protected:
    void SetUp() override {
        ObjectsWorld::SetUp();
        rocket->transform().SetPosition({0, -200, 0});
    }
};

TEST_F(ObstacleTest, PushIsAlwaysRightwardAndWithinItsRanges) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Random::Seed(seed);
        SceneObject* a = Pooled("asteroid");
        auto* s = a->GetComponent<ObstacleMovementScript>();
        auto* body = a->GetComponent<Rigidbody2D>();
        // A reused rock may still drift left from its last flight.
        body->SetVelocity({-30, 4});
        s->SetObstacleParameters(3.f);
        EXPECT_GE(s->rotationAroundZ, -45.f);
        EXPECT_LE(s->rotationAroundZ, 45.f);
        EXPECT_GE(s->moveDirection.x, 5.f);
        EXPECT_LE(s->moveDirection.x, 20.f);
        EXPECT_GE(s->moveDirection.y, -10.f);
        EXPECT_LE(s->moveDirection.y, 10.f);
        EXPECT_EQ(s->moveDirection.z, 0.f);
        const Vec2 v = body->velocity();
        EXPECT_NEAR(v.x, s->moveDirection.x / body->mass, 1e-4f);
        EXPECT_NEAR(v.y, s->moveDirection.y / body->mass, 1e-4f);
        s->ReturnToPool();
    }
}

// The same seed gives the same rock, another seed another one.
TEST_F(ObstacleTest, SameSeedSameRock) {
    auto draw = [&](uint64_t seed) {
        Random::Seed(seed);
        SceneObject* a = Pooled("asteroid");
        auto* s = a->GetComponent<ObstacleMovementScript>();
        s->SetObstacleParameters();
        const Vec3 r{s->rotationAroundZ, s->moveDirection.x, s->moveDirection.y};
        s->ReturnToPool();
        return r;
    };
    for (uint64_t seed : {3u, 17u, 256u}) {
        EXPECT_EQ(draw(seed), draw(seed)) << "seed " << seed;
        EXPECT_NE(draw(seed), draw(seed + 1)) << "seed " << seed;
    }
}

// Spin first, then the push's y, then its x: the order of the three draws is part of the
// obstacle's contract (a recorded seed replays the same rocks in any build).
TEST_F(ObstacleTest, DrawsSpinThenPushYThenPushX) {
    for (uint64_t seed : {3u, 17u, 256u}) {
        Random::Seed(seed);
        const float spin = Random::Range(-45.f, 45.f);
        const float y = Random::Range(-10.f, 10.f);
        const float x = Random::Range(5.f, 20.f);
        SceneObject* a = Pooled("asteroid");
        auto* s = a->GetComponent<ObstacleMovementScript>();
        Random::Seed(seed);
        s->SetObstacleParameters();
        EXPECT_EQ(s->rotationAroundZ, spin) << "seed " << seed;
        EXPECT_EQ(s->moveDirection.y, y) << "seed " << seed;
        EXPECT_EQ(s->moveDirection.x, x) << "seed " << seed;
        s->ReturnToPool();
    }
}

TEST_F(ObstacleTest, DriftsAndSpinsAtItsRate) {
    SceneObject* a = Pooled("asteroid");
    a->transform().SetPosition({0, 0, 0});
    auto* s = a->GetComponent<ObstacleMovementScript>();
    s->SetObstacleParameters();
    s->rotationAroundZ = -45.f;  // clockwise
    Frames(1);
    const float x0 = a->transform().position().x;
    const float z0 = a->transform().localEulerAngles().z;
    Frames(60);
    EXPECT_GT(a->transform().position().x, x0 + 3.f);
    const float turned = DeltaAngle(z0, a->transform().localEulerAngles().z);
    EXPECT_NEAR(turned, -45.f, 0.1f);
    // The halo stays upright while the rock turns.
    auto* halo = a->GetComponentInChildren<LockRotation>();
    ASSERT_NE(halo, nullptr);
    EXPECT_NEAR(halo->transform().rotation().ZDegrees(), 0.f, 1e-3f);
}

}  // namespace
}  // namespace vm::test
