#pragma once
// Unit quaternions. The game only turns objects about the view axis (z), but rotations
// compose and slerp as full quaternions so that nothing special-cases 2D.
#include <cmath>

#include "Vec.h"

namespace vm {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quat Identity() { return {}; }
    static Quat AngleAxis(float degrees, Vec3 axis);
    // Rotation about the view axis by `degrees`.
    static Quat FromZ(float degrees) { return AngleAxis(degrees, Vec3::Forward()); }
    // Unity-order Euler angles in degrees (z, then x, then y).
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Slerp(Quat a, Quat b, float t);  // t clamped to [0, 1]
    static Quat SlerpUnclamped(Quat a, Quat b, float t);
    static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Angle(Quat a, Quat b);  // degrees

    Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vec3 operator*(Vec3 v) const;
    Quat Inverse() const { return {-x, -y, -z, w}; }
    Quat Normalized() const;
    // Euler angles in degrees, each in [0, 360).
    Vec3 EulerAngles() const;
    // The angle about z in degrees, in [0, 360). Exact for rotations about z alone.
    // Equal to EulerAngles().z, without working out the other two.
    float ZDegrees() const;
    bool operator==(const Quat&) const = default;
};

}  // namespace vm
