#pragma once
// Flies the rocket: always right at the rocket's speed, with the height eased by a
// critically damped spring toward a target around the cave's midline that the player's
// drag offsets. Also decides what a contact does and runs the shield timer.
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/math/Vec.h"
#include "run/RocketData.h"

namespace vm {

class Animator;
class ParticleSystem;
class Rigidbody2D;
class Collider2D;

class PlayerMovement : public Component {
  public:
    // Look-ahead of the steering target and its vertical reach per unit of heightFactor.
    static constexpr float alongX = 80.0f;
    static constexpr float alongY = 50.0f;
    static constexpr float kShieldBubbleSeconds = 5.0f;
    static constexpr float kShieldEndingSeconds = 2.25f;
    static constexpr float kHeightSmoothTime = 0.15f;
    // Keyboard steering: a full sweep of the control range (0.5) in 0.6 s.
    static constexpr float kKeySteerRate = 0.5f / 0.6f;

    // Editor-set.
    RocketData data;
    Ref<Animator> surroundShieldAnim;
    Ref<ParticleSystem> shieldTrail;
    // Used as the cave's middle height when the scene has no cave builder (test ranges).
    float fallbackCaveHeight = 17.5f;

    int surroundShieldHash;
    Ref<ParticleSystem> shieldTrailEmissionModule;
    Ref<Rigidbody2D> playerRigidBody;
    int invertControls = 1;
    Vec2 screenPos;
    Vec2 prevFramePosition;
    float damper = 0;
    float heightFactor = 0;
    float playerHeight = 0;
    bool ifShieldIsActive = false;
    bool revivalShield = false;
    Vec2 prevTouchPosition;
    float currentYPosition = 0.5f;

    Event<> OnPlayerDeath;
    Event<> OnRockSmashed;
    Event<int> OnAuraCollected;
    Event<int> OnNearDeath;

    PlayerMovement();

    void ActivateShield();
    Routine StartShield(float value);
    void SetShieldWhenReady() { revivalShield = true; }
    void DestroyPlayer();
    void ShieldTrigger(Collider2D& other);
    void AuraTrigger(Collider2D& other);
    void AuraTriggerExit();

    // True once DestroyPlayer ran: the rocket is gone at the end of this frame and ignores
    // further contacts and steps.
    bool destroyed() const { return destroyed_; }
    // The tag of what destroyed the rocket ("Cave", "Missile", ...), or null while it lives
    // (also null when it was destroyed by a direct call).
    const char* hitTag() const { return hitTag_; }
    // The last pitch value handed to the engine sound (d.x of the steering direction).
    float lastPitchInput() const { return lastPitchInput_; }

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnCollisionEnter(Collider2D& other) override;

  private:
    void ReadSteering();
    float CaveHeight();

    void Crash(const char* tag);

    bool destroyed_ = false;
    const char* hitTag_ = nullptr;
    long steeringReadFrame_ = -1;
    float lastPitchInput_ = 1.f;
};

}  // namespace vm
