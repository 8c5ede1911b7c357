#pragma once
// The rocket's pickup zone: hands every collider that enters it to the rocket, which
// collects auras.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class PlayerMovement;

class AuraScript : public Component {
  public:
    void Awake() override;
    void OnTriggerEnter(Collider2D& other) override;

  private:
    Ref<PlayerMovement> player_;
};

}  // namespace vm
