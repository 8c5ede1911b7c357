#pragma once
// Scrolls the main texture of its renderer's material continuously (stars drifting across
// the night sky).
#include "platform/core/Component.h"
#include "platform/math/Vec.h"

namespace vm {

class ScrollScript : public Component {
  public:
    Vec2 scrollSpeed{0, 0};  // texture offset per second
    Vec2 texScale{1, 1};     // texture tiling

    void Start() override;
    void Update() override;
};

}  // namespace vm
