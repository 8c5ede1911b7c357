#pragma once
// A Box2D body owned by a scene object. Fields are read when the body is made (Awake) and
// may be changed later through the setters. Objects that game code moves by writing their
// transform carry their bodies along (the body is teleported before the next step, keeping
// its velocity). Bodies never sleep, so a teleported or resting body always meets what
// moves onto it. Disabling the body (or deactivating its object) stops it: a pooled object
// starts its next life at rest.
#include <cstdint>
#include <vector>

#include "../core/Component.h"
#include "../math/Vec.h"

class b2Body;

namespace vm {

enum class BodyType { Dynamic, Kinematic, Static };

class Rigidbody2D : public Component {
  public:
    // Editor-set values, read at Awake.
    BodyType bodyType = BodyType::Dynamic;
    float gravityScale = 1.f;  // the world has no gravity, kept for completeness
    float mass = 1.f;          // dynamic bodies: total mass, whatever the colliders' areas
    float linearDamping = 0.f;
    float angularDamping = 0.05f;
    bool fixedRotation = false;

    // Reach `point` in this physics step: sets the velocity that gets there in one step, so
    // contacts on the way are reported. The velocity the body had before is restored after
    // the step, so a body that is no longer moved stops where it arrived.
    void MovePosition(Vec2 point);
    void MoveRotation(float degrees);
    void AddImpulse(Vec2 impulse);         // at the centre of mass; changes velocity by J/m
    void AddTorqueImpulse(float impulse);  // angular impulse
    Vec2 position() const;
    float rotation() const;  // degrees
    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degreesPerSecond);
    void SetBodyType(BodyType t);
    void SetMass(float m);

    b2Body* body() const { return body_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class PhysicsWorld;
    friend class Collider2D;
    void CreateBody();
    void ApplyMass();
    // A move asked of a disabled body: the next step drops it.
    void NoteStrayMove();
    // Colliders whose fixtures sit on this body.
    void AttachedColliders(std::vector<Collider2D*>& out) const;
    // Whether the body is the same at any angle: it cannot turn and its shapes are circles
    // round its origin. An angle the game writes then stays on the transform alone.
    bool AngleFree() const;
    b2Body* body_ = nullptr;
    int registryIndex_ = -1;
    float preStepX_ = 0, preStepY_ = 0, preStepAngle_ = 0;  // body pose before the step
    float savedVX_ = 0, savedVY_ = 0, savedW_ = 0;          // velocity before a move
    bool hasMoveTarget_ = false;
    Vec2 moveTarget_;
    bool hasMoveRotation_ = false;
    float moveRotation_ = 0;
    Vec2 syncedPosition_;  // pose last written to the transform
    float syncedAngle_ = 0;
    uint64_t syncedChange_ = 0;  // the transform's change counter at the last sync
};

}  // namespace vm
