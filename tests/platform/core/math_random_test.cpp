#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "platform/core/Random.h"
#include "platform/math/Color.h"
#include "platform/math/Curve.h"
#include "platform/math/Gradient.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quat.h"

using namespace vm;

// The first step from rest, worked out by hand: T = 0.15 s, dt = 1/60 s give
// omega = 13.333, x = 0.2222, e = 1 / 1.248505 = 0.800958; the change is -10, so
// k = -2.2222, the velocity (0 + 13.333 * 2.2222) * e = 23.7321 and the result
// 10 + (-10 - 2.2222) * e = 0.210512.
TEST(SmoothDamp, FirstStepFromRestWorkedByHand) {
    float v = 0;
    const float c = SmoothDamp(0, 10, v, 0.15f, 1.f / 60.f);
    EXPECT_NEAR(c, 0.210512f, 1e-5f);
    EXPECT_NEAR(v, 23.7321f, 1e-3f);
}

// The step is the critically damped spring with exp(-x) replaced by a close polynomial:
// over thirty steps it follows the exact motion from rest, c(t) = g - d (1 + wt) e^(-wt)
// and v(t) = d w^2 t e^(-wt) (d = 10, w = 2 / T), within that polynomial's error.
TEST(SmoothDamp, FollowsTheExactCriticallyDampedMotion) {
    const double w = 2 / 0.15, dt = 1.0 / 60.0;
    float c = 0, v = 0;
    for (int i = 1; i <= 30; ++i) {
        c = SmoothDamp(c, 10, v, 0.15f, float(dt));
        const double t = i * dt, decay = std::exp(-w * t);
        EXPECT_NEAR(c, 10 - 10 * (1 + w * t) * decay, 0.02) << "step " << i;
        EXPECT_NEAR(v, 10 * w * w * t * decay, 0.2) << "step " << i;
        EXPECT_LT(c, 10.f) << "step " << i;  // from rest it never passes the target
    }
    EXPECT_GT(c, 9.0f);
}

TEST(SmoothDamp, OvershootLandsOnTargetWithZeroVelocity) {
    // A large velocity toward the target would carry past it.
    float v = 1000;
    float r = SmoothDamp(0, 1, v, 0.15f, 1.f / 60.f);
    EXPECT_EQ(r, 1.f);
    EXPECT_EQ(v, 0.f);
    // Target below: passing it downward also snaps.
    v = -1000;
    r = SmoothDamp(1, 0, v, 0.15f, 1.f / 60.f);
    EXPECT_EQ(r, 0.f);
    EXPECT_EQ(v, 0.f);
    // Already on target (g - c <= 0 and result <= g).
    v = 0;
    EXPECT_EQ(SmoothDamp(5, 5, v, 0.15f, 1.f / 60.f), 5.f);
}

TEST(Random, BoundsIncludeFloatEndsAndExcludeIntUpper) {
    Random::Seed(42);
    std::set<int> ints;
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        ints.insert(v);
        float f = Random::Range(2.f, 3.f);
        ASSERT_GE(f, 2.f);
        ASSERT_LE(f, 3.f);
        float u = Random::Value();
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_EQ(ints.size(), 3u);
    EXPECT_EQ(Random::Range(5, 5), 5);
    // Ends are reachable: the 24-bit mapping hits 0 and 1 within a few million draws.
    bool sawZero = lo == 0.f, sawOne = hi == 1.f;
    for (int i = 0; i < 200000000 && !(sawZero && sawOne); ++i) {
        float u = Random::Value();
        sawZero |= u == 0.f;
        sawOne |= u == 1.f;
    }
    EXPECT_TRUE(sawZero && sawOne);
}

TEST(Random, SameSeedSameSequence) {
    Random::Seed(7);
    float a = Random::Value();
    int b = Random::Range(0, 1000);
    Random::Seed(7);
    EXPECT_EQ(a, Random::Value());
    EXPECT_EQ(b, Random::Range(0, 1000));
}

TEST(Mathf, LerpFamilyAndMoveTowards) {
    EXPECT_EQ(Lerp(0, 10, 1.5f), 10);
    EXPECT_EQ(LerpUnclamped(0, 10, 1.5f), 15);
    EXPECT_EQ(InverseLerp(0, 10, -5), 0);
    EXPECT_EQ(InverseLerp(0, 10, 5), 0.5f);
    EXPECT_EQ(MoveTowards(0.f, 10.f, 3.f), 3.f);
    EXPECT_EQ(MoveTowards(9.f, 10.f, 3.f), 10.f);
    Vec2 m = MoveTowards(Vec2{0, 0}, Vec2{3, 4}, 10.f);
    EXPECT_EQ(m, (Vec2{3, 4}));
    Color c = Lerp(Color{0, 0, 0, 0}, Color{1, 0.5f, 0, 1}, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    Vec3 s = Slerp(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 0.5f);
    EXPECT_NEAR(s.x, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(s.y, std::sqrt(0.5f), 1e-5);
}

TEST(Gradient, BlendsKeysAndClampsEnds) {
    Gradient g({{Color{1, 0, 0}, 0.f}, {Color{0, 0, 1}, 1.f}}, {{1, 0}, {0, 1}});
    Color mid = g.Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-5);
    EXPECT_NEAR(mid.b, 0.5f, 1e-5);
    EXPECT_NEAR(mid.a, 0.5f, 1e-5);
    EXPECT_EQ(g.Evaluate(-1).r, 1.f);
    EXPECT_EQ(g.Evaluate(2).b, 1.f);
}

TEST(Curve, HermiteAndClampedEnds) {
    Curve lin = Curve::Linear(0, 0, 2, 4);
    EXPECT_NEAR(lin.Evaluate(1), 2, 1e-5);
    EXPECT_EQ(lin.Evaluate(-3), 0);
    EXPECT_EQ(lin.Evaluate(5), 4);
    Curve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-5);
    EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, 1e-5);  // 3t^2 - 2t^3
}

TEST(Color, HsvRoundTrip) {
    for (Color c : {Color{1, 0, 0}, Color{0.2f, 0.6f, 0.4f}, Color{0.5f, 0.5f, 0.5f},
                    Color{0.9f, 0.1f, 0.7f}}) {
        Color back = HsvToRgb(RgbToHsv(c));
        EXPECT_NEAR(back.r, c.r, 1e-5);
        EXPECT_NEAR(back.g, c.g, 1e-5);
        EXPECT_NEAR(back.b, c.b, 1e-5);
    }
    Hsv h = RgbToHsv({0, 1, 0});
    EXPECT_NEAR(h.h, 1.f / 3.f, 1e-5);
}

// The angle about z alone is the z of the Euler angles, to the bit: the physics and the
// game read one, older code the other.
TEST(Quat, ZDegreesIsTheEulerZExactly) {
    std::vector<Quat> qs;
    for (float z : {0.f, 0.3f, 45.f, 89.99f, 90.f, 179.f, 180.f, 181.f, 270.f, 359.99f, -30.f})
        qs.push_back(Quat::FromZ(z));
    // Tilted ones, near the poles too, and unnormalised ones.
    for (Vec3 e : {Vec3{10, 0, 30}, Vec3{0, 20, 200}, Vec3{89.9f, 0, 10}, Vec3{90, 45, 0},
                   Vec3{-90, 10, 5}, Vec3{33, 66, 99}})
        qs.push_back(Quat::Euler(e.x, e.y, e.z));
    qs.push_back({0.1f, 0.2f, 0.3f, 2.f});
    qs.push_back({-0.f, 0.f, 0.f, 1.f});
    for (const Quat& q : qs) {
        const float a = q.ZDegrees();
        const float b = q.EulerAngles().z;
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " vs " << b;
    }
}
