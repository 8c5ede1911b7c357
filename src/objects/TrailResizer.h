#pragma once
// Matches a trail's width to the size of the object that carries it: the width multiplier
// becomes the parent's local x scale.
#include "platform/core/Component.h"

namespace vm {

class TrailResizer : public Component {
  public:
    void Start() override;
};

}  // namespace vm
