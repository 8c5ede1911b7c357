#pragma once
// The base of every fogged background element: the theme controller hands it the current
// fog colour every frame, and fogFactor says how far the element's colour moves towards it.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

namespace vm {

class FogEffect : public Component {
  public:
    float fogFactor = 0.f;  // 0: not at all, 1: fully the fog colour
    virtual void UpdateFogColor(Color fogColor) = 0;
};

}  // namespace vm
