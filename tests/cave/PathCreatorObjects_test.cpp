/*
 * Tests how a PathCreator fills a cave with pooled objects and takes them away again. Some tests
 * fix a path point with At and call one Adding method directly; others move the rocket and step
 * frames so that the cave builds segments and places objects by itself. Results are read from the
 * shared lists objectCollection and missileObjects, from the placed counters and from Report. New
 * entries go to the back of a list, so a test reads back() or remembers the size before a call,
 * and it takes raw pointers before a call that empties the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "CaveRig.h"
#include "cave/PathCreator.h"
#include "platform/app/Report.h"
#include "platform/math/Mathf.h"

using namespace vm;
using vm::test::CaveOptions;
using vm::test::CaveRig;
using Row = PathProgressionParameters::LevelObjectType;

namespace {
// Report is reached through static calls and so outlives a scene. It is cleared before a test
// because the tests compare its totals with absolute numbers.
struct Placement : ::testing::Test {
    Scene scene;
    void SetUp() override {
        // This serves only the member scene. Tests that make a Scene of their own must repeat the
        // step before they build a rig in it.
        scene.EmplaceSystem<PhysicsWorld>(scene);
        Report::Clear();
    }
};

float ZDegrees(const SceneObject& o) {
    return o.transform().rotation().ZDegrees();
}

// Places at a known path point and cave height.
void At(PathCreator& c, Vec2 point, float height) {
    // Placements measure from this point, and the height is the vertical room above it: {400, -3}
    // with 30 lets an asteroid land at y from -3 to 27.
    c.curPathPointLocation = point;
    c.curCaveHeight = height;
}
}  // namespace

TEST_F(Placement, PoolsAreMadeOnceWithTheirSizes) {
    CaveRig rig(scene, CaveOptions{.segments = 12});
    const ObjectPool& pool = *rig.cave->objectPool;
    EXPECT_EQ(pool.RingSize("aura"), 120u);
    EXPECT_EQ(pool.RingSize("shield"), 4u);
    EXPECT_EQ(pool.RingSize("missileBase"), 3u);
    EXPECT_EQ(pool.RingSize("asteroid"), 24u);
    EXPECT_EQ(pool.RingSize("missile"), 10u);
    EXPECT_EQ(pool.RingSize("missileDisabler"), 2u);
    // Six sizes were checked above, so a total of six rules out a further pool.
    ASSERT_EQ(pool.pools.size(), 6u);
    EXPECT_EQ(pool.pools[0].tag, "aura");
    EXPECT_EQ(pool.pools[5].tag, "missileDisabler");
}

TEST_F(Placement, NothingBeforeSegmentCount21ThenObjectsByDensity) {
    // 21 live segments: counts 0 to 20 are built at the reset, with density 1 everywhere.
    CaveRig rig(scene, CaveOptions{.segments = 21, .rows = {{1, 1, 0, 0, 0}}});
    PathCreator& c = *rig.cave;
    EXPECT_TRUE(c.objectCollection.empty());
    EXPECT_EQ(c.placed.asteroid + c.placed.auraRing, 0);
    const size_t objects = scene.objectCount();
    for (int i = 0; i < 30; ++i) {
        // The oldest segment is recycled once its end is more than 100 behind the rocket. Going to
        // 101 makes one frame build exactly one segment, so the 30 passes build counts 21 to 50.
        rig.MoveRocketTo(c.pathPointCollection.front().x + 101);
        rig.Frames(1);
    }
    // A `none` cave with density 1: one asteroid per new segment.
    EXPECT_EQ(c.placed.asteroid, 30);
    EXPECT_EQ(Report::data()["placed"]["asteroid"], 30);
    EXPECT_EQ(Report::data()["segmentsBuilt"], c.segmentsBuilt);
    EXPECT_EQ(scene.objectCount(), objects);  // everything came from the pools
}

TEST_F(Placement, NarrowCavesGetNoObjectAndTheRowDoesNotAdvance) {
    CaveRig rig(scene, CaveOptions{.rows = {{1, 1, 0, 0, 0}}});
    PathCreator& c = *rig.cave;
    // The type is forced after the rig has built its cave, so it affects only the direct calls
    // below.
    c.caveType = CaveType::narrow;
    // This counter is the row's progress. If a refused call still used up a draw, a narrow stretch
    // would eat into the row's mix without placing anything.
    const int32_t before = rig.progression->objectCounter;
    for (int i = 0; i < 20; ++i) c.AddingObjects();
    EXPECT_EQ(c.placed.asteroid, 0);
    EXPECT_EQ(rig.progression->objectCounter, before);
}

TEST_F(Placement, AuraRingGeometry) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    const Vec2 point{300, 4};
    int rings = 0, calls = 0;
    float lowest = 1e9f, highest = -1e9f;
    // AddingAura makes a ring only by chance, so calls are counted too. The cap ends the loop if
    // rings stop coming, and the check for 40 rings then fails instead of the test hanging.
    while (rings < 40 && calls < 20000) {
        At(c, point, 50);
        const size_t before = c.objectCollection.size();
        c.AddingAura();
        ++calls;
        if (c.objectCollection.size() == before) continue;
        ++rings;
        // A ring appends seven entries, the centre first and then six auras around it, so the old
        // size is the index of the centre.
        ASSERT_EQ(c.objectCollection.size(), before + 7);
        const Vec3 centre = c.objectCollection[before]->transform().position();
        EXPECT_LE(std::fabs(centre.x - point.x), 15.f);
        lowest = std::min(lowest, centre.y - point.y);
        highest = std::max(highest, centre.y - point.y);
        for (size_t i = 1; i < 7; ++i) {
            SceneObject* aura = c.objectCollection[before + i].Get();
            EXPECT_TRUE(aura->activeSelf());
            // Auras stay under the pool holder, unlike asteroids and shields, which are moved to
            // the object parent.
            EXPECT_EQ(aura->transform().parent(), &rig.poolHolder->transform());
            const Vec3 d = aura->transform().position() - centre;
            EXPECT_NEAR(d.Length(), 5.f, 1e-4f);
            EXPECT_EQ(aura->transform().position().z, 0);
        }
    }
    EXPECT_EQ(rings, 40);
    // The tolerance accepts rates from 0.02 to 0.08, which means that 40 rings may take between
    // 500 and 2000 calls.
    EXPECT_NEAR(double(rings) / calls, 0.05, 0.03);
    // With a height of 50, offsets from 10 to 40 keep the centre at least 10 from ground and
    // ceiling as measured at the path point. The auras, 5 away from the centre, therefore keep at
    // least 5.
    EXPECT_GE(lowest, 10.f);
    EXPECT_LE(highest, 40.f);
    // The counter goes up once per ring, not once per aura: 40 here, not 240.
    EXPECT_EQ(c.placed.auraRing, 40);
}

TEST_F(Placement, AsteroidsAndShieldsFloatWithTheirScalesAndRotations) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    const Vec2 point{400, -3};
    std::set<int> rotations;
    for (int i = 0; i < 60; ++i) {
        At(c, point, 30);
        c.AddingAsteroid();
        SceneObject& a = *c.objectCollection.back();
        const Vec3 s = a.transform().localScale();
        EXPECT_GE(s.x, 2.f);
        EXPECT_LE(s.x, 5.f);
        EXPECT_EQ(s.x, s.y);
        EXPECT_EQ(s.z, 1.f);
        const Vec3 p = a.transform().position();
        EXPECT_LE(std::fabs(p.x - point.x), 15.f);
        EXPECT_GE(p.y, point.y);
        EXPECT_LE(p.y, point.y + 30);
        EXPECT_EQ(a.transform().parent(), &rig.objectParent->transform());
        // Integer division turns the angle into a quadrant number, for example 200 / 90 = 2.
        // Angles from 0 up to 360 can give four different values.
        rotations.insert(int(ZDegrees(a)) / 90);
        // Drift parameters drawn at placement: never pushed to the left.
        EXPECT_GE(a.GetComponent<ObstacleMovementScript>()->moveDirection.x, 5.f);
    }
    EXPECT_EQ(rotations.size(), 4u);  // turned all round
    // Turning the pooled shields to 33 degrees beforehand makes it visible that AddingShield
    // leaves the rotation alone, where AddingAsteroid sets a new one. The eight calls below exceed
    // the ring of 4, so reused shields are covered as well.
    for (SceneObject* s : c.objectPool->RingObjects("shield"))
        s->transform().SetRotation(Quat::FromZ(33));
    for (int i = 0; i < 8; ++i) {
        At(c, point, 30);
        c.AddingShield();
        SceneObject& s = *c.objectCollection.back();
        EXPECT_EQ(s.transform().localScale(), (Vec3{1, 1, 1}));
        EXPECT_NEAR(ZDegrees(s), 33.f, 1e-3f);
        EXPECT_EQ(s.transform().parent(), &rig.objectParent->transform());
    }
}

TEST_F(Placement, BasesAndDisablersSitExactlyOnThePathPoint) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    // Quarters are exact in binary floating point, so the positions can be compared for equality.
    // One At serves both placements, because neither adds an offset to the point.
    At(c, {512.25f, -17.75f}, 30);
    c.AddingMissileBase();
    EXPECT_EQ(c.objectCollection.back()->transform().position(), (Vec3{512.25f, -17.75f, 0}));
    c.AddingMissileDisabler();
    EXPECT_EQ(c.objectCollection.back()->transform().position(), (Vec3{512.25f, -17.75f, 0}));
    EXPECT_EQ(c.objectCollection.back()->transform().parent(), &rig.objectParent->transform());
    EXPECT_EQ(c.placed.missileBase, 1);
    EXPECT_EQ(c.placed.missileDisabler, 1);
}

TEST_F(Placement, MissileLaunchBehindAndAboveWithAnIndicatorEach) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    rig.MoveRocketTo(0, 5);
    std::set<size_t> counts;
    int64_t launched = 0;
    for (int launch = 0; launch < 12; ++launch) {
        // Without this the list and the listener count would still include the previous launch,
        // and n would not describe the current one.
        c.PlayerBeingRevived();  // empty list, missiles parked
        c.OnPlayerEnterMissileZone();
        // The list alternates missile and indicator: with two missiles, the missiles are at 0 and
        // 2 and their indicators at 1 and 3.
        const size_t n = c.missileObjects.size() / 2;
        counts.insert(n);
        launched += int64_t(n);
        ASSERT_EQ(c.missileObjects.size(), 2 * n);
        // Each live missile holds one listener here. A parked missile that stayed subscribed would
        // push the count above n.
        EXPECT_EQ(c.OnPlayerEnterNarrowCave.ListenerCount(), n);
        for (size_t i = 0; i < n; ++i) {
            SceneObject* m = c.missileObjects[2 * i].Get();
            SceneObject* ind = c.missileObjects[2 * i + 1].Get();
            const Vec3 p = m->transform().position();
            // The rocket is at (0, 5), so a missile starts 40 to 100 behind it and 0 to 40 above
            // it.
            EXPECT_GE(p.x, -100.f);
            EXPECT_LE(p.x, -40.f);
            EXPECT_GE(p.y, 5.f);
            EXPECT_LE(p.y, 45.f);
            EXPECT_NEAR(ZDegrees(*m), 0.f, 1e-3f);
            auto* script = m->GetComponent<MissileScript>();
            EXPECT_EQ(script->target.Get(), rig.rocket);
            EXPECT_TRUE(script->follower);
            auto* is = ind->GetComponent<IndicatorScript>();
            EXPECT_EQ(is->target.Get(), m);
            EXPECT_EQ(ind->transform().parent(), &c.indicatorLayer->transform());
        }
    }
    // Both launch sizes must turn up within the 12 launches, and no other size may.
    EXPECT_EQ(counts, (std::set<size_t>{1, 2}));
    // The total adds up over launches and is not reset by the revivals in between.
    EXPECT_EQ(c.missilesLaunched, launched);
    EXPECT_EQ(Report::data()["missilesLaunched"], launched);
}

TEST_F(Placement, DisablerMakesLiveMissilesLoseTheirTargetAndReturn) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    c.DisableMissiles();  // no missiles: nothing happens
    c.OnPlayerEnterMissileZone();
    std::vector<SceneObject*> missiles;
    // A step of 2 skips the indicators. The pointers stay usable after the missiles return,
    // because pooled objects are parked and not destroyed.
    for (size_t i = 0; i < c.missileObjects.size(); i += 2)
        missiles.push_back(c.missileObjects[i].Get());
    c.DisableMissiles();
    for (SceneObject* m : missiles) EXPECT_FALSE(m->GetComponent<MissileScript>()->target);
    // The two waits bracket a delay of 5 seconds: still active at 4.9, parked by 5.1.
    rig.Seconds(4.9);
    for (SceneObject* m : missiles) EXPECT_TRUE(m->activeSelf());
    rig.Seconds(0.2);
    for (SceneObject* m : missiles) {
        EXPECT_FALSE(m->activeSelf());
        EXPECT_EQ(m->transform().parent(), &rig.poolHolder->transform());
    }
    EXPECT_EQ(c.OnPlayerEnterNarrowCave.ListenerCount(), 0u);
}

TEST_F(Placement, ClearingRecyclesWhatIsMoreThan100Behind) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    At(c, {0, 0}, 30);
    c.AddingMissileBase();
    SceneObject* stays = c.objectCollection.back().Get();
    c.AddingMissileDisabler();
    SceneObject* goes = c.objectCollection.back().Get();
    // Positions are set by hand so that, with the rocket at 300, one object is exactly 100 behind
    // and the other 100.5.
    stays->transform().SetPosition({200, 0, 0});
    goes->transform().SetPosition({199.5f, 0, 0});
    rig.MoveRocketTo(300);
    // Keep the treadmill quiet: the cave follows the rocket only through this test's moves.
    rig.Seconds(0.12);
    EXPECT_TRUE(stays->activeSelf());  // exactly 100 behind stays
    EXPECT_FALSE(goes->activeSelf());
    EXPECT_EQ(goes->transform().parent(), &rig.poolHolder->transform());
    // The list matters as much as the active flag: an entry left in it would refer to an object
    // that the pool can hand out again.
    EXPECT_NE(std::find(c.objectCollection.begin(), c.objectCollection.end(), stays),
              c.objectCollection.end());
    EXPECT_EQ(std::find(c.objectCollection.begin(), c.objectCollection.end(), goes),
              c.objectCollection.end());
    // Without a rocket the scan is skipped.
    rig.cave->rocketStandIn.Reset();
    // This puts the remaining object 800 behind, so only the missing rocket can explain that it
    // survives the next 0.3 seconds.
    rig.MoveRocketTo(1000);
    rig.Seconds(0.3);
    EXPECT_TRUE(stays->activeSelf());
}

TEST_F(Placement, RecycleReturnsActiveDescendantsAndLeavesIndicatorsAlone) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    SceneObject* outer = c.objectPool->GetPooledObject("shield");
    SceneObject* inner = c.objectPool->GetPooledObject("aura");
    // An aura nested in a shield must go back to the holder on its own. If only the outer object
    // were parked, the aura would stay tied to that shield.
    inner->transform().SetParent(&outer->transform());
    c.RecycleObject(outer);
    EXPECT_FALSE(outer->activeSelf());
    EXPECT_FALSE(inner->activeSelf());
    EXPECT_EQ(inner->transform().parent(), &rig.poolHolder->transform());
    SceneObject* plain = scene.CreateObject("indicator-like");
    c.RecycleObject(plain);
    EXPECT_TRUE(plain->activeSelf());
    c.RecycleObject(nullptr);
}

TEST_F(Placement, MeteorDropsSpreadAndARevivalStopsThem) {
    // Finds a seed whose drop has two meteors, then runs it with and without a revival.
    auto run = [&](uint64_t seed, bool revive, std::vector<double>& born,
                   std::vector<float>& offFarEnd) {
        // A new scene and rig per run, together with the seed, make the second run repeat the
        // first up to the revival.
        Scene s;
        s.EmplaceSystem<PhysicsWorld>(s);
        // Density 1 and a weight only for meteors make the single AddingObjects call below a
        // certain meteor drop.
        CaveRig rig(s, CaveOptions{.rows = {{1, 0, 0, 0, 1}}, .seed = seed});
        PathCreator& c = *rig.cave;
        c.caveType = CaveType::none;
        c.AddingObjects();
        EXPECT_EQ(c.placed.meteorDrop, 1);
        rig.progression->parameters.parameters[0].density = 0;  // no further drops
        if (revive) c.PlayerBeingRevived();
        EXPECT_EQ(c.missileObjects.size(), revive ? 0u : 1u);  // the first one's indicator
        // Six seconds at 60 frames per second, longer than the largest gap of 5 seconds, so a
        // pending meteor has time to appear.
        for (int i = 0; i < 6 * 60; ++i) {
            // The far end moves on while the routine waits.
            rig.MoveRocketTo(c.pathPointCollection.front().x + 101);
            rig.Frames(1);
        }
        for (auto* m : rig.meteors) {
            born.push_back(m->bornAt);
            offFarEnd.push_back(m->transform().position().x - m->farEndX);
        }
    };
    uint64_t seed = 0;
    std::vector<double> born;
    std::vector<float> off;
    // The search ends at the first seed that gives two meteors, and `seed` keeps the last one
    // tried. If none does, the assertion after the loop stops the test.
    for (uint64_t s = 1; s < 60 && born.size() != 2; ++s) {
        born.clear();
        off.clear();
        run(s, false, born, off);
        seed = s;
    }
    ASSERT_EQ(born.size(), 2u);
    EXPECT_GE(born[1] - born[0], 1.0 - 1e-3);
    // The wait can end only on a frame, so one frame of 1/60 second is allowed on top of 5.
    EXPECT_LE(born[1] - born[0], 5.0 + 1.0 / 60);
    for (float d : off) EXPECT_EQ(d, 0.f);  // each at the far end of its own moment
    std::vector<double> bornRevived;
    run(seed, true, bornRevived, off);
    EXPECT_EQ(bornRevived.size(), 1u);  // the pending second meteor never comes
}

TEST_F(Placement, ResetAndRevivalClearTheirLists) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    At(c, {100, 0}, 30);
    c.AddingShield();
    // Both pointers are taken before the lists are cleared, so that the parked objects can still
    // be examined.
    SceneObject* shield = c.objectCollection.back().Get();
    c.OnPlayerEnterMissileZone();
    SceneObject* missile = c.missileObjects.front().Get();
    c.PlayerBeingRevived();
    EXPECT_TRUE(c.missileObjects.empty());
    EXPECT_FALSE(missile->activeSelf());
    EXPECT_EQ(c.objectCollection.size(), 1u);  // a revival keeps the placed objects
    rig.Frames(1);
    c.ResetPath();
    EXPECT_TRUE(c.objectCollection.empty());
    EXPECT_FALSE(shield->activeSelf());
}

TEST_F(Placement, CaveTypesAreDrawnEveryFiftySegmentsAndNarrowBringsADisabler) {
    struct Case {
        // Weights for none, normal and narrow, in that order. With a single non-zero weight the
        // draw has a certain result.
        PathProgressionParameters::LevelCaveType caves;
        CaveType drawn;
        int disablersPerDraw;
    };
    const Case cases[] = {{{0, 0, 1}, CaveType::narrow, 1}, {{0, 1, 0}, CaveType::normal, 0}};
    for (const Case& k : cases) {
        Scene s;
        s.EmplaceSystem<PhysicsWorld>(s);
        // Density 0: the only placements are aura rings and disablers.
        CaveRig rig(s, CaveOptions{.rows = {{0, 1, 0, 0, 0}}, .caves = k.caves});
        PathCreator& c = *rig.cave;
        const auto label = ::testing::Message() << "drawn " << int(k.drawn);
        // One recycled segment per frame; the segment built with count n sees the type drawn
        // before it.
        auto buildNext = [&] {
            rig.MoveRocketTo(c.pathPointCollection.front().x + 101);
            rig.Frames(1);
        };
        for (int done = 0; done < 2; ++done) {
            const int32_t drawAt = 50 * (done + 1);
            // GetSegmentCount is the count that the next segment will get. The loop stops with it
            // at 50 or 100, so the call after the loop builds the drawing segment and leaves 51 or
            // 101.
            while (rig.progression->GetSegmentCount() < drawAt) {
                buildNext();
                // Between draws the type stays put and nothing draws a disabler.
                EXPECT_EQ(c.caveType, done == 0 ? CaveType::none : k.drawn) << label;
                EXPECT_EQ(c.placed.missileDisabler, done * k.disablersPerDraw) << label;
            }
            buildNext();  // the segment with count drawAt
            EXPECT_EQ(rig.progression->GetSegmentCount(), drawAt + 1) << label;
            EXPECT_EQ(c.caveType, k.drawn) << label;
            ASSERT_EQ(c.placed.missileDisabler, (done + 1) * k.disablersPerDraw) << label;
            if (k.disablersPerDraw > 0) {
                // On the ground line at the end of the segment that drew the narrow type.
                const Vec3 end = c.pathPointCollection.back();
                // Searched from the back to find the newest disabler, since aura rings may have
                // been appended after it. Empty references are skipped before their tag is read.
                auto it = std::find_if(
                    c.objectCollection.rbegin(), c.objectCollection.rend(),
                    [](const Ref<SceneObject>& o) { return o && o->tag() == "MissileDisabler"; });
                ASSERT_NE(it, c.objectCollection.rend()) << label;
                // A path point keeps the ground in y and the ceiling in z, so z is replaced by 0
                // for a scene position.
                EXPECT_EQ((*it)->transform().position(), (Vec3{end.x, end.y, 0})) << label;
            }
        }
    }
}
