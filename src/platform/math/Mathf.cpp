/*
 * Implements the longer motion, angle and noise helpers. They keep no state between calls:
 * SmoothDamp stores its speed in the caller's variable, and the noise hashes its lattice points
 * afresh, so equal arguments give equal results.
 */
#include "Mathf.h"

#include <cstdint>

namespace vm {

Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDistance) {
    Vec2 d = target - current;
    float len = d.Length();
    // The zero test guards the division below when maxDistance is negative.
    if (len <= maxDistance || len == 0.f) return target;
    return current + d / len * maxDistance;
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    Vec3 d = target - current;
    float len = d.Length();
    if (len <= maxDistance || len == 0.f) return target;
    return current + d / len * maxDistance;
}

Vec3 Slerp(Vec3 a, Vec3 b, float t) {
    t = Clamp01(t);
    float la = a.Length(), lb = b.Length();
    // A vector this short has no usable direction, so the blend is a straight line.
    if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
    Vec3 na = a / la, nb = b / lb;
    float dot = Clamp(Vec3::Dot(na, nb), -1.f, 1.f);
    float theta = std::acos(dot);
    float len = LerpUnclamped(la, lb, t);
    // The cross product of nearly parallel directions is too short to give a reliable axis.
    if (theta < 1e-5f) return LerpUnclamped(na, nb, t).Normalized() * len;
    Vec3 axis = Vec3::Cross(na, nb);
    if (axis.SqrLength() < 1e-12f) {
        // Opposite directions: turn about z (the view axis) or any perpendicular.
        axis = std::fabs(na.z) < 0.9f ? Vec3::Forward() : Vec3::Right();
        axis = Vec3::Cross(axis, na);
    }
    Quat q = Quat::AngleAxis(theta * t * kRad2Deg, axis.Normalized());
    return (q * na) * len;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps omega finite when smoothTime is 0.
    float T = std::max(0.0001f, smoothTime);
    float omega = 2.f / T;
    float x = omega * dt;
    // Approximates exp(-x) without calling exp; it is 1 at x = 0 and falls as the step grows.
    float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float result = target + (change + temp) * e;
    // Going from 0 to 10, a result of 10.2 makes both sides true and is pulled back to 10.
    if ((target - current > 0.f) == (result > target)) {
        result = target;
        velocity = 0.f;
    }
    return result;
}

float Repeat(float t, float length) {
    // Floor wraps negative input upward: Repeat(-30, 360) is 330. The clamp absorbs rounding, so
    // the result may equal length. Length must not be 0.
    return Clamp(t - std::floor(t / length) * length, 0.f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.f);
    // PingPong(5, 3) wraps to 5 within 6, then gives 3 - 2 = 1.
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.f);
    // From 10 to 350 the wrapped difference is 340, which becomes -20.
    if (d > 180.f) d -= 360.f;
    return d;
}

namespace {
float Hash(int x, int y) {
    // Unsigned arithmetic wraps on overflow, so negative and large coordinates hash in a defined
    // way.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / float(0xffffff);
}
// Has zero slope at 0 and 1, so neighbouring noise cells join without a crease.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
}  // namespace

float PerlinNoise(float x, float y) {
    // Floor rather than truncation puts -0.5 in cell -1 with a fraction of 0.5.
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float xf = x - xi, yf = y - yi;
    float u = Fade(xf), v = Fade(yf);
    float a = LerpUnclamped(Hash(xi, yi), Hash(xi + 1, yi), u);
    float b = LerpUnclamped(Hash(xi, yi + 1), Hash(xi + 1, yi + 1), u);
    return LerpUnclamped(a, b, v);
}

}  // namespace vm
