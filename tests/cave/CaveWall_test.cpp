// The walls' look along the treadmill: colours run on across segment joins, and a change
// of cave type turns the rim's colour over a few segments instead of at one join.
#include "cave/CaveWall.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CaveRig.h"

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

}  // namespace
