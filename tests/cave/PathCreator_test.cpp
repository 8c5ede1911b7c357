/*
 * Tests the cave's shape: its path points, the vertex, triangle and collider lists built from
 * them, and the meshes and edge colliders that receive those lists. A path point holds x, the
 * ground height in y and the ceiling height in z, and ExpectLayout checks that the other data
 * agrees with it. Moving the rocket and stepping frames drops the oldest segment and builds a new
 * one at the far end. Other tests set the height or the smoothing state by hand and call a single
 * method, to check one step in isolation.
 */
#include "cave/PathCreator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CaveRig.h"
#include "platform/math/Mathf.h"

using namespace vm;
using vm::test::CaveOptions;
using vm::test::CaveRig;

namespace {
struct Geometry : ::testing::Test {
    Scene scene;
    void SetUp() override { scene.EmplaceSystem<PhysicsWorld>(scene); }
};

// The block layout: a leading cap, then per segment r samples, the end point, the cap.
void ExpectLayout(const PathCreator& c, int n, int r) {
    // With 12 segments and 4 samples this gives 1 + 12 * 6 = 73 vertices, 3 * 12 * 5 = 180
    // triangle indices and 48 collider points.
    const size_t vertices = 1 + size_t(n) * (r + 2);
    // A failed ASSERT leaves only this helper, and the calling test goes on. It is used where the
    // loop below indexes by these sizes.
    ASSERT_EQ(c.positionList.size(), vertices);
    ASSERT_EQ(c.cavePositionList.size(), vertices);
    EXPECT_EQ(c.trianglesList.size(), 3u * n * (r + 1));
    EXPECT_EQ(c.caveTrianglesList.size(), 3u * n * (r + 1));
    EXPECT_EQ(c.groundColliderList.size(), size_t(n) * r);
    EXPECT_EQ(c.caveColliderlist.size(), size_t(n) * r);
    ASSERT_EQ(c.pathPointCollection.size(), size_t(n));
    EXPECT_EQ(c.mesh->vertices().size(), vertices);
    EXPECT_EQ(c.caveMesh->vertices().size(), vertices);
    EXPECT_EQ(c.edgeCollider->pointCount(), size_t(n) * r);
    EXPECT_EQ(c.caveCollider->pointCount(), size_t(n) * r);
    for (int k = 0; k < n; ++k) {
        // With r = 4, segment 0 has its samples at 1 to 4, its end point at 5 and its cap at 6.
        // Segment 11 ends at 71, and its cap at 72 is the last of the 73 vertices.
        const size_t end = size_t(k + 1) * (r + 2) - 1;
        const Vec3 p = c.pathPointCollection[k];
        // The ground takes its height from y and the ceiling from z. The caps lie 100 outwards,
        // below the ground and above the ceiling.
        EXPECT_EQ(c.positionList[end], (Vec3{p.x, p.y, 0})) << k;
        EXPECT_EQ(c.positionList[end + 1], (Vec3{p.x, p.y - 100, 0})) << k;
        EXPECT_EQ(c.cavePositionList[end], (Vec3{p.x, p.z, 0})) << k;
        EXPECT_EQ(c.cavePositionList[end + 1], (Vec3{p.x, p.z + 100, 0})) << k;
        // Collider points are the samples only, in vertex order.
        for (int s = 0; s < r; ++s)
            EXPECT_EQ(Vec3(c.groundColliderList[size_t(k) * r + s]),
                      c.positionList[size_t(k) * (r + 2) + 1 + s]);
    }
}
}  // namespace

TEST_F(Geometry, CountsAfterResetAndAfterManyRecycledSegments) {
    for (int r : {1, 4}) {
        CaveRig rig(scene, CaveOptions{.segments = 12, .resolution = r});
        PathCreator& c = *rig.cave;
        ExpectLayout(c, 12, r);
        const auto triangles = c.trianglesList;
        const auto caveTriangles = c.caveTrianglesList;
        // The first fan starts at the leading cap and closes every triangle at the new cap.
        EXPECT_EQ(std::vector<int32_t>(triangles.begin(), triangles.begin() + 3),
                  (std::vector<int32_t>{0, 1, r + 2}));
        // The ceiling swaps the last two indices, {0, 6, 1} against {0, 1, 6} for r = 4. Its caps
        // lie above its samples, so the swap keeps both strips winding clockwise.
        EXPECT_EQ(std::vector<int32_t>(caveTriangles.begin(), caveTriangles.begin() + 3),
                  (std::vector<int32_t>{0, r + 2, 1}));
        const int64_t built = c.segmentsBuilt;
        for (int i = 0; i < 150; ++i) {
            // Half a unit past the limit of 100 but less than a segment length of 10, so each pass
            // recycles exactly one segment.
            rig.MoveRocketTo(c.pathPointCollection.front().x + 100.5f);
            rig.Frames(1);
        }
        EXPECT_EQ(c.segmentsBuilt, built + 150);
        ExpectLayout(c, 12, r);
        // Triangles refer to places in the vertex list, not to positions. As the vertex count
        // stays the same, recycling must leave the indices as they were.
        EXPECT_EQ(c.trianglesList, triangles);
        EXPECT_EQ(c.caveTrianglesList, caveTriangles);
        EXPECT_EQ(c.mesh->triangles(), triangles);
        for (int k = 1; k < 12; ++k)
            EXPECT_FLOAT_EQ(c.pathPointCollection[k].x - c.pathPointCollection[k - 1].x, 10);
        // The scene is shared by both resolutions, so the old cave and its progression are removed
        // before the next rig is made.
        scene.DestroyImmediate(&c.gameObject());
        scene.DestroyImmediate(&rig.progression->gameObject());
    }
}

TEST_F(Geometry, FlatStartingTunnel) {
    // Points 0 to 10 are flat, so 14 segments are enough to include the first point of the walk,
    // at index 11.
    CaveRig rig(scene, CaveOptions{.segments = 14});
    const PathCreator& c = *rig.cave;
    EXPECT_EQ(c.positionList.front(), (Vec3{-60, -107.5f, 0}));
    // The ceiling's leading cap is -7.5 + 100 = 92.5. Measured from the ceiling at 42.5 it would
    // be 142.5.
    EXPECT_EQ(c.cavePositionList.front(), (Vec3{-60, 92.5f, 0}));  // from the ground point
    EXPECT_FLOAT_EQ(c.pathPointCollection[0].x, -50);
    for (int k = 0; k <= 10; ++k) {
        EXPECT_FLOAT_EQ(c.pathPointCollection[k].y, -7.5f) << k;
        EXPECT_FLOAT_EQ(c.pathPointCollection[k].z, 42.5f) << k;
    }
    // Samples of the flat segments carry only the jitter.
    for (size_t i = 0; i < 11 * 4; ++i) {
        EXPECT_LE(std::fabs(c.groundColliderList[i].y + 7.5f), 0.5f + 1e-4f);
        EXPECT_LE(std::fabs(c.caveColliderlist[i].y - 42.5f), 0.5f + 1e-4f);
    }
    // After the tunnel the walk begins (the chance of an exact repeat is nil).
    EXPECT_NE(c.pathPointCollection[11].y, -7.5f);
}

TEST_F(Geometry, CaveHeightTableRowByRow) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    // Ranges in the rig: none (30, 40, 2), normal (20, 30, 2), narrow (10, 15, 2); alongY 3.
    struct Row {
        CaveType type;
        // lo and hi bound the new height after one call starting at h, and groundBound is the
        // largest ground step up or down.
        float h, lo, hi, groundBound;
    };
    // Inside its range a height moves by up to 2 either way and is clamped: normal 29 gives 27 to
    // 30. Outside, the types differ. Narrow 20 shrinks by at most 2, but narrow 5 jumps to 10;
    // normal 10 grows by up to 3; none 50 drops to 40 at once, while none 20 grows by up to 2.
    const Row rows[] = {
        {CaveType::narrow, 12, 10, 14, 4}, {CaveType::narrow, 20, 18, 20, 4},
        {CaveType::narrow, 5, 10, 10, 4},  {CaveType::normal, 25, 23, 27, 3},
        {CaveType::normal, 40, 38, 40, 3}, {CaveType::normal, 10, 10, 13, 3},
        {CaveType::normal, 29, 27, 30, 3}, {CaveType::none, 35, 33, 37, 3},
        {CaveType::none, 50, 40, 40, 3},   {CaveType::none, 20, 20, 22, 3},
        {CaveType::none, 31, 30, 33, 3},
    };
    for (const Row& row : rows) {
        float seenLo = 1e9f, seenHi = -1e9f, seenStep = 0;
        for (int i = 0; i < 400; ++i) {
            c.caveType = row.type;
            // Heights and ground are put back before a call, so the 400 calls are independent
            // single steps and not a walk. With y at 0, its value afterwards is the step itself.
            c.prevCaveHeight = c.curCaveHeight = row.h;
            c.curPathPointLocation.y = 0;
            c.SetCaveHeight();
            seenLo = std::min(seenLo, c.curCaveHeight);
            seenHi = std::max(seenHi, c.curCaveHeight);
            seenStep = std::max(seenStep, std::fabs(c.curPathPointLocation.y));
        }
        const auto label = ::testing::Message() << int(row.type) << " h=" << row.h;
        EXPECT_GE(seenLo, row.lo - 1e-4f) << label;
        EXPECT_LE(seenHi, row.hi + 1e-4f) << label;
        // The whole interval is reached, so a wrong rule would show.
        EXPECT_NEAR(seenLo, row.lo, 0.1f) << label;
        EXPECT_NEAR(seenHi, row.hi, 0.1f) << label;
        EXPECT_LE(seenStep, row.groundBound + 1e-4f) << label;
        EXPECT_GT(seenStep, row.groundBound - 0.1f) << label;
    }
}

TEST_F(Geometry, NarrowGroundStepIgnoresAlongY) {
    // The table above found a narrow bound of 4 with alongY at 3. A step that used alongY would
    // exceed 4 once it is 12.
    CaveRig rig(scene, CaveOptions{.alongY = 12});
    PathCreator& c = *rig.cave;
    float widest = 0;
    for (int i = 0; i < 400; ++i) {
        c.caveType = CaveType::narrow;
        c.prevCaveHeight = 12;
        c.curPathPointLocation.y = 0;
        c.SetCaveHeight();
        widest = std::max(widest, std::fabs(c.curPathPointLocation.y));
    }
    EXPECT_LE(widest, 4.f);
    EXPECT_GT(widest, 3.9f);
}

TEST_F(Geometry, TreadmillRecyclesStrictlyPast100AndOneSegmentPerFrame) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    const float first = c.pathPointCollection.front().x;
    const int64_t built = c.segmentsBuilt;
    // Exactly at the limit, three frames must build nothing, because the comparison is strict.
    rig.MoveRocketTo(first + 100);
    rig.Frames(3);
    EXPECT_EQ(c.segmentsBuilt, built);
    EXPECT_FLOAT_EQ(c.pathPointCollection.front().x, first);
    rig.MoveRocketTo(first + 100.01f);
    rig.Frames(1);
    EXPECT_EQ(c.segmentsBuilt, built + 1);
    EXPECT_FLOAT_EQ(c.pathPointCollection.front().x, first + 10);
    // A rocket far ahead catches up one segment a frame.
    rig.MoveRocketTo(first + 1000);
    for (int f = 1; f <= 5; ++f) {
        rig.Frames(1);
        EXPECT_EQ(c.segmentsBuilt, built + 1 + f);
    }
    // Without a rocket nothing is recycled.
    c.rocketStandIn.Reset();
    // The first point is still 940 behind the rocket's place, so segments would go on being
    // recycled if the cave still had its rocket.
    rig.Frames(3);
    EXPECT_EQ(c.segmentsBuilt, built + 6);
}

TEST_F(Geometry, MidlineAdvancesOnEveryCallAndLandsOnOvershoot) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    EXPECT_EQ(c.prevHeight, 0);
    float target = 0;
    // The target is the mean of the middles between ground and ceiling. A flat point contributes
    // (-7.5 + 42.5) / 2 = 17.5.
    for (const Vec3& p : c.pathPointCollection) target += (p.y + p.z) / 2;
    target /= float(c.pathPointCollection.size());
    Time::deltaTime = 1.f / 60.f;
    // Copied before the cave is called, since GetCaveHeight changes its own velocity. v then
    // carries over from the first expected step to the second.
    float v = c.currentVelocity, h = 0;
    const float expect1 = SmoothDamp(h, target, v, Time::deltaTime * 30, Time::deltaTime);
    const float expect2 = SmoothDamp(expect1, target, v, Time::deltaTime * 30, Time::deltaTime);
    EXPECT_FLOAT_EQ(c.GetCaveHeight(), expect1);
    EXPECT_FLOAT_EQ(c.GetCaveHeight(), expect2);  // a second call in one step moves again
    EXPECT_GT(expect2, expect1);
    // A step that would pass the target lands on it and the velocity becomes 0.
    c.prevHeight = target - 1;
    // At this speed a step of 1/60 second covers about 16.7 units, while the target is only 1
    // away.
    c.currentVelocity = 1000;
    EXPECT_EQ(c.GetCaveHeight(), target);
    EXPECT_EQ(c.currentVelocity, 0);
}

TEST_F(Geometry, RevivalPositionIsTheMiddleOfTheEleventhPoint) {
    CaveRig rig(scene, CaveOptions{.segments = 16});
    PathCreator& c = *rig.cave;
    // Far enough ahead for eight frames to recycle eight segments. Index 10 then holds what was
    // built as point 18, beyond the flat points 0 to 10.
    rig.MoveRocketTo(c.pathPointCollection.front().x + 1000);
    rig.Frames(8);  // the walk has begun, so ground and ceiling are not flat any more
    const Vec3 p = c.pathPointCollection[10];
    EXPECT_EQ(c.GetRevivalPosition(), (Vec3{p.x, (p.y + p.z) / 2, 0}));
}

TEST_F(Geometry, ResetRebuildsTheCaveFromTheOriginWithNewShapes) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    // A Ref and not a raw pointer, because it reads as empty once the object is destroyed.
    const Ref<SceneObject> oldGround = c.pathShape;
    rig.MoveRocketTo(2000);
    rig.Frames(20);
    // Had the rocket stayed at 2000, the frame after the reset would recycle a segment, and
    // neither the first point at -50 nor the count of 12 would hold.
    rig.MoveRocketTo(0);  // a new run's rocket starts at the origin
    c.ResetPath();
    EXPECT_NE(c.pathShape.Get(), oldGround.Get());  // both still live: told apart by address
    rig.Frames(1);
    EXPECT_FALSE(oldGround);  // destroyed at the end of the frame
    EXPECT_TRUE(c.pathShape);
    EXPECT_EQ(c.pathShape->CompareTag("Path"), true);
    EXPECT_EQ(c.caveShape->CompareTag("Cave"), true);
    EXPECT_EQ(c.pathShape->GetComponent<MeshRenderer>()->sortingLayerName, "Path");
    EXPECT_EQ(c.pathShape->GetComponent<MeshRenderer>()->mesh, c.mesh);  // reused
    EXPECT_FLOAT_EQ(c.pathPointCollection.front().x, -50);
    EXPECT_EQ(rig.progression->GetSegmentCount(), 12);
    ExpectLayout(c, 12, 4);
}

TEST_F(Geometry, ResetRemovesAnOldShapeEvenWhenItsPartnerIsGone) {
    CaveRig rig(scene);
    PathCreator& c = *rig.cave;
    const Ref<SceneObject> oldGround = c.pathShape;
    scene.Destroy(c.caveShape.Get());
    // Destruction takes effect at the end of a frame, so one must pass before the ceiling counts
    // as gone.
    rig.Frames(1);
    ASSERT_FALSE(c.caveShape);
    c.ResetPath();
    rig.Frames(1);
    // Left behind, the old ground would keep last run's edge collider in the new cave.
    EXPECT_FALSE(oldGround);
    EXPECT_TRUE(c.pathShape);
    EXPECT_TRUE(c.caveShape);
    ExpectLayout(c, 12, 4);
}

TEST_F(Geometry, BezierIsRepeatedClampedInterpolation) {
    const Vec2 s{0, 0}, a{5, 0}, b{5, 10}, e{10, 10};
    EXPECT_EQ(PathCreator::EvaluateBezierCubic(s, a, b, e, 0), s);
    EXPECT_EQ(PathCreator::EvaluateBezierCubic(s, a, b, e, 1), e);
    EXPECT_EQ(PathCreator::EvaluateBezierCubic(s, a, b, e, 2), e);  // clamped
    // Traced at 0.5: the first round gives (2.5, 0), (5, 5), (7.5, 10), the second (3.75, 2.5),
    // (6.25, 7.5), and the last (5, 5).
    const Vec2 mid = PathCreator::EvaluateBezierCubic(s, a, b, e, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, 5);
    EXPECT_FLOAT_EQ(mid.y, 5);
}

TEST_F(Geometry, EmptyCaveAnswersSafely) {
    CaveRig rig(scene, CaveOptions{.segments = 12});
    PathCreator& c = *rig.cave;
    c.pathPointCollection.clear();
    c.prevHeight = 3;
    EXPECT_EQ(c.GetCaveHeight(), 3);  // no mean to follow: the last output stands
    EXPECT_EQ(c.GetRevivalPosition(), (Vec3{0, 0, 0}));
    // With two points there is no index 10, so the last one is used: (2 + 22) / 2 = 12.
    c.pathPointCollection = {{10, 0, 20}, {20, 2, 22}};
    EXPECT_EQ(c.GetRevivalPosition(), (Vec3{20, 12, 0}));  // the farthest point when short
}
