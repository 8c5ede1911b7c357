#pragma once
// The trigger zone of a missile base: the rocket flying into it starts a launch.
#include "platform/core/Component.h"

namespace vm {

class MissileBaseScript : public Component {
  public:
    void OnTriggerEnter(Collider2D& other) override;
};

}  // namespace vm
