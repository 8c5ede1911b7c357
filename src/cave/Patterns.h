#pragma once
// Placement patterns for groups of pickups.
#include <cstdint>
#include <vector>

#include "platform/math/Vec.h"

namespace vm {

class Patterns {
  public:
    // The origin, then `count` points evenly around a circle of `radius`, starting on +x
    // and turning counter-clockwise. With count <= 0 only the origin.
    static std::vector<Vec2> Circular(int32_t count, float radius);
};

}  // namespace vm
