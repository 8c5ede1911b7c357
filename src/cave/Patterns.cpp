/*
 * Lays out points as offsets from the origin; the centre goes in first, so a count of 4 gives five
 * points.
 */
#include "Patterns.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace vm {

std::vector<Vec2> Patterns::Circular(int32_t count, float radius) {
    std::vector<Vec2> points;
    points.reserve(count > 0 ? static_cast<size_t>(count) + 1 : 1);
    points.push_back({0, 0});
    for (int32_t i = 0; i < count; ++i) {
        // With count 4 the angles are 0, pi/2, pi and 3pi/2; the full turn is left out because it
        // would repeat the first point.
        const float a = (2.f * kPi / static_cast<float>(count)) * static_cast<float>(i);
        points.push_back(Vec2{std::cos(a), std::sin(a)} * radius);
    }
    return points;
}

}  // namespace vm
