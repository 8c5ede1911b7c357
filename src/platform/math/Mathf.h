#pragma once
// Scalar, vector and colour helpers with the interval rules the game relies on:
// lerp clamps t to [0, 1] unless it says Unclamped; InverseLerp clamps its result.
#include <algorithm>
#include <cmath>

#include "Color.h"
#include "Quat.h"
#include "Vec.h"

namespace vm {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;

constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }

constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
constexpr float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.f;
}
constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * Clamp01(t); }
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
constexpr Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
constexpr Color Lerp(Color a, Color b, float t) {
    t = Clamp01(t);
    return {LerpUnclamped(a.r, b.r, t), LerpUnclamped(a.g, b.g, t), LerpUnclamped(a.b, b.b, t),
            LerpUnclamped(a.a, b.a, t)};
}

// Moves straight toward the target by at most maxDelta, never past it.
constexpr float MoveTowards(float current, float target, float maxDelta) {
    if ((target - current) <= maxDelta && (current - target) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDistance);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);

// Turns direction a toward direction b by the fraction t (clamped) of the angle between
// them; the length is interpolated linearly.
Vec3 Slerp(Vec3 a, Vec3 b, float t);

// Critically damped smoothing step (Game Programming Gems 4, "Critically Damped Ease-In/
// Ease-Out Smoothing"). `velocity` is the caller's state. With no speed limit; when the
// result passes the target it lands on it and the velocity becomes 0.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

float Repeat(float t, float length);
float PingPong(float t, float length);
// Shortest signed difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
inline bool Approximately(float a, float b, float eps = 1e-5f) { return std::fabs(a - b) <= eps; }

// Smooth 2D value noise in [0, 1], continuous in both arguments.
float PerlinNoise(float x, float y);

}  // namespace vm
