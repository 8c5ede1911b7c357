// CPU particles and trails, simulated without a window.
#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Renderers.h"

namespace vm {
namespace {

// Steps a scene at a fixed 60 frames a second and checks particle counts, bursts, flight and trail
// points against hand-worked numbers. The fixture gives its tests one particle system with a known
// rate, lifetime and cap, which they then adjust. The trail test builds its own scene and steps it
// frame by frame.
class Particles : public ::testing::Test {
  protected:
    void SetUp() override {
        SceneObject* o = scene_.CreateObject("Effect");
        ps_ = o->AddComponent<ParticleSystem>();
        ps_->rateOverTime = 100;
        ps_->startLifetime = 0.5f;
        ps_->maxParticles = 500;
    }
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product just under a whole number loses
        // none: 0.25 s gives 15 frames.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) scene_.Frame(1.f / 60.f);
    }
    Scene scene_;
    ParticleSystem* ps_ = nullptr;
};

TEST_F(Particles, LiveCountRisesWithEmissionOnAndDrainsWithItOff) {
    Run(0.25f);
    const int early = ps_->particleCount();
    EXPECT_NEAR(early, 25, 2);
    Run(0.5f);  // past one lifetime: births and deaths balance at rate x lifetime
    EXPECT_NEAR(ps_->particleCount(), 50, 3);
    ps_->SetEmitting(false);
    EXPECT_FALSE(ps_->emitting());
    Run(0.25f);
    // Half a lifetime after emission stops, about half of the 50 are left.
    const int draining = ps_->particleCount();
    EXPECT_GT(draining, 0);
    EXPECT_LT(draining, 35);
    // Now 0.55 s since the last birth, past the 0.5 s lifetime.
    Run(0.3f);
    EXPECT_EQ(ps_->particleCount(), 0);
    ps_->SetEmitting(true);
    Run(0.1f);
    EXPECT_GT(ps_->particleCount(), 0);
}

TEST_F(Particles, SteadyEmissionStaysUnderTheCapAndReusesItsStorage) {
    ps_->rateOverTime = 5000;
    ps_->maxParticles = 300;
    // 500 births are due in 0.1 s, so the cap of 300 is reached before the storage address is
    // noted.
    Run(0.1f);
    const auto* storage = ps_->particles().data();
    const size_t capacity = ps_->particles().capacity();
    // Two seconds is four lifetimes, so the particles are replaced several times over.
    for (int i = 0; i < 120; ++i) {
        scene_.Frame(1.f / 60.f);
        ASSERT_LE(ps_->particleCount(), 300);
    }
    EXPECT_EQ(ps_->particleCount(), 300);
    EXPECT_EQ(ps_->particles().data(), storage);
    EXPECT_EQ(ps_->particles().capacity(), capacity);
}

TEST_F(Particles, BurstsFireOncePerLoopAndStopEndsEmission) {
    struct Case {
        bool loop;
        float seconds;
        int expected;
    };
    // Bursts of 10 at 0 s and 20 at 0.5 s in a 1 s loop; particles outlive the test.
    for (const Case& c : {Case{true, 2.25f, 10 + 20 + 10 + 20 + 10}, Case{false, 2.25f, 30}}) {
        SCOPED_TRACE(c.loop ? "looping" : "once");
        // Clears the case before: its particles live 100 s and would add to this count.
        ps_->Stop(true);
        ps_->rateOverTime = 0;
        ps_->startLifetime = 100;
        ps_->duration = 1;
        ps_->loop = c.loop;
        ps_->bursts = {{0.f, 10}, {0.5f, 20}};
        ps_->Play();
        Run(c.seconds);
        EXPECT_EQ(ps_->particleCount(), c.expected);
        EXPECT_EQ(ps_->isPlaying(), c.loop);
    }
    // Stop keeps the live particles unless asked to clear them.
    ps_->Stop();
    // The 30 are those of the last, non-looping case.
    Run(1.5f);
    EXPECT_EQ(ps_->particleCount(), 30);
    ps_->Stop(true);
    EXPECT_EQ(ps_->particleCount(), 0);
}

TEST_F(Particles, ParticlesFlyFromTheObjectAlongItsAxisWithinTheSpread) {
    ps_->rateOverTime = 0;
    ps_->spreadDegrees = 0;
    ps_->startSpeed = 6;
    ps_->startLifetime = 10;
    ps_->transform().SetPosition({5, 5, 0});
    // A quarter turn about z points the local x axis up, so 0.5 s at speed 6 lifts y from 5 to 8
    // and leaves x alone.
    ps_->transform().SetEulerAngles({0, 0, 90});
    ps_->Emit(3);
    Run(0.5f);
    ASSERT_EQ(ps_->particleCount(), 3);
    for (const auto& p : ps_->particles()) {
        EXPECT_NEAR(p.position.x, 5, 1e-3);
        EXPECT_NEAR(p.position.y, 8, 0.05);
    }
}

TEST(Trail, AddsPointsAfterMinimumMovementAndDropsThemAfterItsTime) {
    Scene scene;
    SceneObject* o = scene.CreateObject("Mover");
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.3f;
    scene.Frame(1.f / 60.f);
    ASSERT_EQ(trail->points().size(), 1u);
    o->transform().SetPosition({0.2f, 0, 0});  // closer than the minimum: no new point
    scene.Frame(1.f / 60.f);
    EXPECT_EQ(trail->points().size(), 1u);
    // Distance counts from the last point laid, at 0, not from the last position: this step is
    // only 0.11, yet 0.31 passes the 0.3 minimum.
    o->transform().SetPosition({0.31f, 0, 0});
    scene.Frame(1.f / 60.f);
    EXPECT_EQ(trail->points().size(), 2u);
    trail->emitting = false;
    for (int i = 0; i < 40; ++i) scene.Frame(1.f / 60.f);  // 0.67 s: all older than 0.5 s
    EXPECT_TRUE(trail->points().empty());
    trail->emitting = true;
    scene.Frame(1.f / 60.f);
    EXPECT_EQ(trail->points().size(), 1u);
    // Re-enabled (as a pooled object is) it starts afresh instead of streaking.
    o->SetActive(false);
    o->transform().SetPosition({50, 0, 0});
    o->SetActive(true);
    // Checked before another frame runs, so the old points must already be gone by reactivation.
    EXPECT_TRUE(trail->points().empty());
}

}  // namespace
}  // namespace vm
