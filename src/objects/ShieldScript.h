#pragma once
// The rocket's shield zone: hands every collider that enters it to the rocket (shield
// pickups, obstacles, missile disablers).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class PlayerMovement;

class ShieldScript : public Component {
  public:
    void Awake() override;
    void OnTriggerEnter(Collider2D& other) override;

  private:
    Ref<PlayerMovement> player_;
};

}  // namespace vm
