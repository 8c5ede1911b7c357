// The walls' look along the treadmill: colours run on across segment joins, and a change
// of cave type turns the rim's colour over a few segments instead of at one join.
#include "cave/CaveWall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "CaveRig.h"
#include "platform/render/Renderers.h"

using namespace vm;
using vm::test::CaveOptions;
using vm::test::CaveRig;

namespace {

float Distance(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) +
           std::fabs(a.a - b.a);
}

// How far along from the blue rim to the narrow one a colour is (0 to 1), by its red.
float Narrowness(const PathCreator& c, Color rim) {
    return (rim.r - c.look.rimColor.r) / (c.look.narrowRimColor.r - c.look.rimColor.r);
}

TEST(CaveWall, ColoursJoinAcrossSegmentsAndATypeChangeBlendsOverSegments) {
    Scene scene;
    scene.EmplaceSystem<PhysicsWorld>(scene);
    CaveRig rig(scene, CaveOptions{.segments = 12, .resolution = 4});
    PathCreator& c = *rig.cave;
    c.look.rimColor = {0.2f, 0.6f, 1.f, 0.9f};
    c.look.narrowRimColor = {1.f, 0.4f, 0.3f, 0.9f};
    c.typeBlendSegments = 4;
    const int r = c.resolution;
    const size_t block = static_cast<size_t>(r) + 2;
    auto recycle = [&] {
        rig.MoveRocketTo(c.pathPointCollection.front().x + 100.5f);
        rig.Frames(1);
    };
    // The newest segment's rim at its first sample and at its end point.
    auto newest = [&](const CaveWall& w) {
        const size_t end = w.rims.size() - 2;
        return std::pair{w.rims[end - static_cast<size_t>(r)], w.rims[end]};
    };
    for (int i = 0; i < 12; ++i) recycle();  // the whole cave in the look set above
    EXPECT_NEAR(Narrowness(c, newest(c.ground).second), 0, 1e-4f);

    c.caveType = CaveType::narrow;
    float last = 0;
    for (int i = 1; i <= 6; ++i) {  // the type took effect from the next segment on
        recycle();
        for (const CaveWall* w : {&c.ground, &c.ceiling}) {
            const auto [first, end] = newest(*w);
            // Each segment starts where the one before it ended and goes a quarter further.
            EXPECT_NEAR(Narrowness(c, first), last, 1e-4f) << i;
            EXPECT_NEAR(Narrowness(c, end), std::min(1.f, float(i) / 4.f), 1e-4f) << i;
        }
        last = Narrowness(c, newest(c.ground).second);
    }

    // Everywhere along both walls, the last vertex of a segment and the first of the next
    // (the same point up to the curve's jitter) carry the same rock, face and rim colours.
    for (const CaveWall* w : {&c.ground, &c.ceiling}) {
        for (size_t k = 1; k + 1 < c.pathPointCollection.size(); ++k) {
            const size_t end = k * block - 1, next = k * block + 1;
            EXPECT_LT(Distance(w->colors[end], w->colors[next]), 1e-5f) << k;
            EXPECT_LT(Distance(w->rims[end], w->rims[next]), 1e-5f) << k;
        }
    }
}

// A strip's triangles that cover something, each as its three corners (position and
// colour) in a fixed order, sorted: what it draws, whatever the order of its vertices.
using Corners = std::array<float, 21>;
std::vector<Corners> Drawn(const Mesh& m) {
    const auto& v = m.vertices();
    const auto& tris = m.triangles();
    const auto& c = m.colors();
    std::vector<Corners> out;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        std::array<std::array<float, 7>, 3> corner;
        Vec3 p[3];
        for (size_t k = 0; k < 3; ++k) {
            const size_t i = static_cast<size_t>(tris[t + k]);
            p[k] = v[i];
            corner[k] = {v[i].x, v[i].y, v[i].z, c[i].r, c[i].g, c[i].b, c[i].a};
        }
        const float area =
            (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
        if (std::fabs(area) < 1e-6f) continue;
        std::sort(corner.begin(), corner.end());
        Corners flat;
        for (size_t k = 0; k < 3; ++k) std::copy(corner[k].begin(), corner[k].end(), &flat[7 * k]);
        out.push_back(flat);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A strip as it should be: along the edge vertices of the live segments, oldest first, one
// quad from each to the next, in the edge vertex's colour on the edge, fading out `depth`
// inwards from the edge (or, with `fromContour`, from the smooth line the edge was stepped
// off).
std::vector<Corners> ExpectedStrip(const CaveWall& w, int segments, int r, float depth,
                                   const std::function<Color(size_t)>& colorOf,
                                   bool fromContour = false) {
    Mesh m;
    std::vector<Vec3> v;
    std::vector<Color> c;
    std::vector<int32_t> tris;
    for (int k = 0; k < segments; ++k)
        for (int s = 0; s <= r; ++s) {
            const size_t i = 1 + static_cast<size_t>(k * (r + 2) + s);
            v.push_back(w.positions[i]);
            v.push_back((fromContour ? w.contour[i] : w.positions[i]) + Vec3{0, w.side * depth, 0});
            c.push_back(colorOf(i));
            c.push_back(colorOf(i).WithAlpha(0));
        }
    for (int32_t j = 0; 2 * j + 3 < static_cast<int32_t>(v.size()); ++j) {
        const int32_t a = 2 * j;
        tris.insert(tris.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    m.SetVertices(v);
    m.SetColors(c);
    m.SetTriangles(tris);
    return Drawn(m);
}

}  // namespace

// The strips keep their vertices in their own order, but draw exactly the strips along the
// current edge, however often the cave has gone round; a recycle rewrites the strip
// vertices of two segments at most and never their triangles.
TEST(CaveWall, StripsDrawTheLiveEdgeAndARecycleRewritesTwoSegmentsOfThem) {
    Scene scene;
    scene.EmplaceSystem<PhysicsWorld>(scene);
    const int n = 12, r = 4;
    CaveRig rig(scene, CaveOptions{.segments = n, .resolution = r});
    PathCreator& c = *rig.cave;
    for (int i = 0; i < 40; ++i) {  // three times round the ring, and a bit
        SCOPED_TRACE(i);
        std::vector<Vec3> before[2];
        std::vector<int32_t> tris[2];
        uint64_t indexVersion[2];
        for (int side = 0; side < 2; ++side) {
            const Mesh& m = *(side ? c.ceiling : c.ground).rimMesh;
            before[side] = m.vertices();
            tris[side] = m.triangles();
            indexVersion[side] = m.indexVersion();
        }
        rig.MoveRocketTo(c.pathPointCollection.front().x + 100.5f);
        // The recycle's meshes follow two frames later (what they change is out of view).
        const auto segments = c.segmentsBuilt;
        rig.Frames(2);
        ASSERT_EQ(c.segmentsBuilt, segments + 1);
        for (int side = 0; side < 2; ++side)
            EXPECT_EQ((side ? c.ceiling : c.ground).rimMesh->vertices(), before[side]);
        rig.Frames(1);
        ASSERT_EQ(c.segmentsBuilt, segments + 1);
        for (int side = 0; side < 2; ++side) {
            const CaveWall& w = side ? c.ceiling : c.ground;
            const Mesh& m = *w.rimMesh;
            ASSERT_EQ(m.vertices().size(), before[side].size());
            size_t changed = 0;
            for (size_t v = 0; v < before[side].size(); ++v)
                changed += m.vertices()[v] != before[side][v];
            EXPECT_LE(changed, 4u * (r + 1));
            EXPECT_GT(changed, 0u);
            EXPECT_EQ(m.triangles(), tris[side]);
            EXPECT_EQ(m.indexVersion(), indexVersion[side]);
            EXPECT_EQ(Drawn(m),
                      ExpectedStrip(w, n, r, c.look.rimWidth, [&](size_t v) { return w.rims[v]; }));
            EXPECT_EQ(Drawn(*w.faceMesh), ExpectedStrip(w, n, r, c.look.faceDepth, [&](size_t v) {
                          return c.look.EdgeColorAt(w.positions[v].x).WithAlpha(c.look.faceAlpha);
                      }, true));
        }
    }
}

// A segment's strip vertices are written when the meshes are sent: segments added meanwhile
// survive the ring growing under them, and dropping the oldest segment before the meshes
// go keeps the newer ones' strips right.
TEST(CaveWall, StripsOfSegmentsAddedBeforeTheMeshesAreSentSurviveGrowthAndDrops) {
    Scene scene;
    const int r = 2;
    const CaveLook look;
    CaveWall w(-1.f);
    w.CreateMeshes();
    w.Clear(2, r);  // a ring for three segments, grown below
    w.AddLeadingCap({0, 0}, 100, look);
    Vec2 p{0, 0};
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const Vec2 next = p + Vec2{10, i % 2 ? 3.f : -2.f};
            w.AddSegment(p, next, r, 0.5f, 100, look, 0, 1);
            p = next;
        }
    };
    auto expectStrips = [&](int segments) {
        EXPECT_EQ(Drawn(*w.rimMesh), ExpectedStrip(w, segments, r, look.rimWidth,
                                                   [&](size_t v) { return w.rims[v]; }));
        EXPECT_EQ(Drawn(*w.faceMesh),
                  ExpectedStrip(
                      w, segments, r, look.faceDepth,
                      [&](size_t v) {
                          return look.EdgeColorAt(w.positions[v].x).WithAlpha(look.faceAlpha);
                      },
                      true));
    };
    add(6);  // past the ring's room: it is laid out anew with unwritten slots in it
    w.PublishMeshes(look);
    expectStrips(6);
    add(2);
    w.DropOldestSegment(r + 1, look);
    w.DropOldestSegment(r + 1, look);
    add(1);
    w.PublishMeshes(look);
    expectStrips(7);
}
