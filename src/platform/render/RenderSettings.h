#pragma once
// Scene-wide lighting that the renderer applies to the world (never to the UI).
#include "../math/Color.h"

namespace vm {

struct RenderSettings {
    // Multiplies the colour of every sprite, mesh, particle and trail whose renderer
    // receives ambient light. White leaves colours as they are.
    static inline Color ambientLight{1, 1, 1, 1};
};

}  // namespace vm
