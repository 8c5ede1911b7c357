#pragma once
// The rocket's collector zone, its largest trigger: auras entering it are drawn in at 1.2
// times the rocket's speed; an obstacle leaving it (passed by, recycled, or left behind by
// the rocket's end) is a near-death pass.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class PlayerMovement;

class AuraCollector : public Component {
  public:
    static constexpr float kSpeedFactor = 1.2f;

    void Awake() override;
    void OnTriggerEnter(Collider2D& other) override;
    void OnTriggerExit(Collider2D& other) override;

  private:
    PlayerMovement* Player();
    Ref<PlayerMovement> player_;
};

}  // namespace vm
