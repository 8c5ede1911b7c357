/*
 * Drives missiles through launch, steering, loss of target, contact and return to the pool. Launch
 * arms one by hand, after which a test may switch off follower or zero the speed to isolate one
 * behaviour; such changes must come after Launch, because SetTarget sets the speed itself. The
 * launch test instead lets a base zone touch the rocket. The listener count of
 * OnPlayerEnterNarrowCave doubles as a leak check: one per armed missile, none once it is back.
 */
#include "objects/MissileScript.h"

#include <cmath>

#include "ObjectsFixture.h"
#include "objects/IndicatorScript.h"

namespace vm::test {
namespace {

class MissileTest : public ObjectsWorld {
  protected:
    // A missile armed by hand at `at`, pointing along +x.
    MissileScript* Launch(Vec3 at, SceneObject* target = nullptr) {
        SceneObject* m = Pooled("missile");
        m->transform().SetRotation(Quat::Identity());
        m->transform().SetPosition(at);
        auto* script = m->GetComponent<MissileScript>();
        // Without a target the missile goes for the rocket. SetTarget takes the rocket's speed, 50
        // here, and applies factor itself.
        script->SetTarget(target ? target : rocket, flight->data.speed, true);
        return script;
    }
    size_t Listeners() const { return path->OnPlayerEnterNarrowCave.ListenerCount(); }
};

TEST_F(MissileTest, RocketEnteringABaseZoneLaunchesOneOrTwoMissilesBehindAndAbove) {
    // Indexed by the number of missiles launched, 1 or 2; slot 0 stays unused.
    int seen[3] = {0, 0, 0};
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        Random::Seed(seed);
        path->ClearObjects(path->missileObjects);
        Frames(1);  // the old indicators go
        ASSERT_EQ(Listeners(), 0u);
        const Vec3 r = rocket->transform().position();

        // Only the rocket's own "Player" collider starts a launch, not its three zones.
        SceneObject* base = Pooled("missileBase");
        base->transform().SetPosition({r.x, r.y - 5.f, 0});
        Frames(1);
        base->GetComponent<ObjectPooler>()->ReturnToPool();

        auto& list = path->missileObjects;
        // Entries come in pairs, a missile and then its indicator, hence the sizes 2 or 4 and the
        // step of two below.
        ASSERT_TRUE(list.size() == 2 || list.size() == 4) << "seed " << seed;
        const size_t missiles = list.size() / 2;
        ++seen[missiles];
        EXPECT_EQ(Listeners(), missiles);
        for (size_t i = 0; i < list.size(); i += 2) {
            SceneObject* m = list[i].Get();
            ASSERT_NE(m, nullptr);
            auto* script = m->GetComponent<MissileScript>();
            ASSERT_NE(script, nullptr);
            const Vec3 p = m->transform().position();
            // One frame of flight at most since the launch.
            EXPECT_GE(r.x - p.x, 40.f - 2.f);
            // Flight closes the gap in x, so the far limit needs no slack while the near one
            // allows 2 units.
            EXPECT_LE(r.x - p.x, 100.f);
            EXPECT_GE(p.y - r.y, -1.f);
            EXPECT_LE(p.y - r.y, 40.f + 1.f);
            EXPECT_EQ(script->target.Get(), rocket);
            EXPECT_TRUE(script->follower);
            EXPECT_FLOAT_EQ(script->speed, script->factor * 50.f);
            auto* ind = list[i + 1]->GetComponent<IndicatorScript>();
            ASSERT_NE(ind, nullptr);
            EXPECT_EQ(ind->target.Get(), m);
        }
    }
    // Both launch sizes must turn up among the twelve fixed seeds.
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST_F(MissileTest, DisablerMakesEveryLiveMissileLoseItsTargetAndReturnFiveSecondsLater) {
    MissileScript* a = Launch({-60, 10, 0});
    MissileScript* b = Launch({-80, 30, 0});
    Frames(10);
    ASSERT_EQ(Listeners(), 2u);
    const Vec3 headingA = a->transform().right();

    path->DisableMissiles();
    // The targets are cleared inside the call, before another frame runs.
    EXPECT_FALSE(a->target);
    EXPECT_FALSE(b->target);
    // Straight on along the last heading.
    Frames(60);
    EXPECT_NEAR(Vec3::Dot(a->transform().right(), headingA), 1.f, 1e-5f);

    // 60 + 230 = 290 frames since the call, ten short of five seconds; the next 12 bring it to
    // 302.
    Frames(4 * 60 - 10);  // 4.83 s after losing the target
    EXPECT_TRUE(a->gameObject().activeInHierarchy());
    Frames(12);  // past 5 s
    EXPECT_FALSE(a->gameObject().activeInHierarchy());
    EXPECT_FALSE(b->gameObject().activeInHierarchy());
    // Each return removed its subscription.
    EXPECT_EQ(Listeners(), 0u);
    EXPECT_EQ(a->gameObject().transform().parent(), &path->poolHolder->transform());
}

TEST_F(MissileTest, DisablerWithoutLiveMissilesDoesNothing) {
    path->DisableMissiles();
    Frames(2);
    EXPECT_EQ(Listeners(), 0u);
}

TEST_F(MissileTest, PendingReturnIsCancelledWhenTheMissileIsRelaunched) {
    MissileScript* m = Launch({-60, 10, 0});
    m->LoseTarget();
    Frames(120);
    m->ReturnToPool();  // cleared, say at a revival
    EXPECT_FALSE(m->returnPending());
    Frames(60);
    // Reactivated by hand, because this missile is not drawn from the pool again.
    m->gameObject().SetActive(true);
    m->SetTarget(rocket, 50.f, true);
    // 120 + 60 + 180 frames make 6 s since LoseTarget. A return still pending would fire at 5 s,
    // two seconds into this second flight, and deactivate the missile.
    Frames(3 * 60);  // well past the first 5 s
    EXPECT_TRUE(m->gameObject().activeInHierarchy());
    EXPECT_EQ(m->target.Get(), rocket);
}

TEST_F(MissileTest, RearmingAFlyingMissileKeepsOneSubscription) {
    // The ring hands out a missile still in flight again once ten others were asked for.
    MissileScript* m = Launch({-60, 10, 0});
    m->LoseTarget();
    // Arming a missile that is already subscribed must not add a second listener, or a single
    // return could leave one behind. It also drops the pending return.
    m->SetTarget(rocket, 50.f, true);
    EXPECT_EQ(Listeners(), 1u);
    EXPECT_FALSE(m->returnPending());
    m->ReturnToPool();
    EXPECT_EQ(Listeners(), 0u);
}

TEST_F(MissileTest, ExplodesOnAnyContactCountsAsDodgedAndGoesBack) {
    const char* tags[] = {"Cave", "Obstacle", "Meteor", "Missile"};
    // Score and effects persist from tag to tag, so the expected count runs on.
    int expected = 0;
    for (const char* tag : tags) {
        SCOPED_TRACE(tag);
        rocket->transform().SetPosition({0, -15, 0});  // out of the way
        SceneObject* w = Wall({5, 10, 0}, {1, 6}, tag);
        MissileScript* m = Launch({0, 10, 0}, w);
        m->follower = false;
        m->LoseTarget();  // a lost target does not delay the return after a hit
        // Half a second is enough to reach the wall 5 units ahead but far too short for the
        // five-second return, so the contact must be what sent the missile back.
        Frames(30);
        ++expected;
        EXPECT_FALSE(m->returnPending());
        EXPECT_FALSE(m->gameObject().activeInHierarchy());
        EXPECT_EQ(score->data.missilesDodged, expected);
        EXPECT_EQ(Explosions(), expected);
        EXPECT_EQ(Listeners(), 0u);
        scene().DestroyImmediate(w);
    }
}

TEST_F(MissileTest, StrikingTheRocketExplodesAndCountsAsDodged) {
    rocket->transform().SetPosition({10, 0, 0});
    MissileScript* m = Launch({0, 0, 0});
    Frames(20);
    EXPECT_FALSE(m->gameObject().activeInHierarchy());
    EXPECT_EQ(score->data.missilesDodged, 1);
}

TEST_F(MissileTest, TwoContactsInOneStepCountOnce) {
    rocket->transform().SetPosition({0, -15, 0});
    // The boxes span y 9.9 to 10.9 and 9.1 to 10.1 with both left faces at x = 4.5, so a missile
    // flying along y = 10 meets them together.
    Wall({5, 10.4f, 0}, {1, 1});
    Wall({5, 9.6f, 0}, {1, 1});
    MissileScript* m = Launch({0, 10, 0});
    m->follower = false;
    Frames(30);
    EXPECT_EQ(score->data.missilesDodged, 1);
    EXPECT_EQ(Explosions(), 1);
}

TEST_F(MissileTest, ColliderIsOnOnlyWhileTheMissileIsOnScreen) {
    struct Case {
        Vec3 at;
        bool on;
    } cases[] = {
        {{-60, 0, 0}, false},  // behind the rocket, left of the screen
        {{-39, 0, 0}, true},  {{0, 19, 0}, true},
        {{39, -19, 0}, true}, {{0, 25, 0}, false},  // above the screen
        {{45, 0, 0}, false},
    };
    rocket->transform().SetPosition({0, -100, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x);
        SCOPED_TRACE(c.at.y);
        MissileScript* m = Launch(c.at);
        m->follower = false;
        // Zero speed holds the missile on its spot, so the collider state belongs to exactly this
        // position.
        m->speed = 0;
        Frames(2);
        ASSERT_TRUE(m->boxCollider);
        EXPECT_EQ(m->boxCollider->enabled(), c.on);
        m->ReturnToPool();
    }
}

TEST_F(MissileTest, OffScreenMissilePassesThroughWalls) {
    rocket->transform().SetPosition({0, -100, 0});
    // The wall lies beyond the view's left edge at x = -40, where the collider is off. A dodge
    // count of zero then shows that no contact was made.
    Wall({-55, 0, 0}, {1, 10});
    MissileScript* m = Launch({-60, 0, 0});
    m->follower = false;
    Frames(30);  // 30 units at 60 u/s: through the wall at x = -55
    EXPECT_TRUE(m->gameObject().activeInHierarchy());
    EXPECT_EQ(score->data.missilesDodged, 0);
    EXPECT_GT(m->transform().position().x, -50.f);
}

TEST_F(MissileTest, TurnsByRotationRateTimesStepOfTheRemainingAngle) {
    rocket->transform().SetPosition({0, 100, 0});  // straight above: 90 degrees off
    MissileScript* m = Launch({0, 0, 0});
    // Standing still keeps the bearing to the target constant while the missile turns.
    m->speed = 0;
    m->rotationRate = 3.f;
    Frames(1);
    const float turned = m->transform().rotation().ZDegrees();
    EXPECT_NEAR(turned, 90.f * 3.f / 60.f, 0.05f);

    // With rotationRate x dt >= 1 it points straight at the target every step.
    m->rotationRate = 60.f;
    // Seen from the origin, (-50, -50) bears 225 degrees; 60 x 1/60 = 1 takes up the whole
    // remaining angle in one step.
    rocket->transform().SetPosition({-50, -50, 0});
    Frames(1);
    EXPECT_NEAR(m->transform().rotation().ZDegrees(), 225.f, 0.05f);
}

TEST_F(MissileTest, FliesAtFactorTimesTheRocketSpeedAlongItsHeading) {
    rocket->transform().SetPosition({0, -100, 0});
    MissileScript* m = Launch({-70, 0, 0});
    m->follower = false;
    const float before = m->transform().position().x;
    Frames(60);
    // Sixty frames are one second, so the distance covered equals the speed.
    EXPECT_NEAR(m->transform().position().x - before, m->factor * 50.f, 1e-2f);
    EXPECT_NEAR(m->transform().position().y, 0.f, 1e-5f);
}

TEST_F(MissileTest, AfterTheRocketIsGoneFliesStraightAndStaysOut) {
    MissileScript* m = Launch({-60, 10, 0});
    Frames(5);
    scene().DestroyImmediate(rocket);
    const Vec3 heading = m->transform().right();
    // Six seconds outlast the five-second return: a destroyed target starts no countdown, unlike
    // LoseTarget.
    Frames(6 * 60);
    EXPECT_TRUE(m->gameObject().activeInHierarchy());
    EXPECT_FALSE(m->returnPending());
    EXPECT_NEAR(Vec3::Dot(m->transform().right(), heading), 1.f, 1e-5f);
}

}  // namespace
}  // namespace vm::test
