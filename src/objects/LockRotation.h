#pragma once
// Keeps its object upright in the world whatever its parent's rotation (an asteroid's
// light from above stays above while the rock spins).
#include "platform/core/Component.h"

namespace vm {

class LockRotation : public Component {
  public:
    // After the spin of the frame, so the part never shows a frame's turn.
    void LateUpdate() override;
};

}  // namespace vm
