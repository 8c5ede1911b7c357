#pragma once
// The 2D physics world (Box2D): zero gravity, one step per fixed step, contacts queued
// during the step and dispatched after it to the components on each collider's object.
// World units are Box2D metres.
//
// A step: bodies and own static bodies follow transforms that game code wrote; colliders
// whose object was rescaled are rebuilt; MovePosition targets become velocities; Box2D
// steps; moved bodies write their pose back; then the enters of the step are dispatched,
// then the exits of pairs that stopped touching. A pair of colliders enters once however
// many Box2D contacts it has (a chain touches with several edges). A collider that leaves
// the world (disabled, deactivated, destroyed, or its body disabled) reports its trigger
// exits at once, while its own object's components are still there to hear them.
#include <cstddef>
#include <memory>

#include "../core/Scene.h"
#include "../math/Vec.h"

class b2World;

namespace vm {

class Collider2D;
class EdgeCollider2D;
class Rigidbody2D;

class PhysicsWorld : public SceneSystem {
  public:
    // Creates the world and plugs it into the scene's frame (step 3 of the frame).
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    // The world of the current scene, or null when none was made.
    static PhysicsWorld* Instance();

    void PhysicsStep(float dt) override;
    // Moves up to `count` of the broad-phase proxies that chain parts rewritten by edge
    // colliders with deferBroadPhaseMoves wait to move, oldest first; the rest move at the
    // start of the next step (or before anything else changes the world).
    void MoveWaitingChainProxies(size_t count);
    b2World& world();
    size_t contactCount() const;  // live Box2D contacts (for benchmarks and tests)
    size_t bodyCount() const;     // Box2D bodies, own static bodies of colliders included
    // The world of a given scene, or null.
    static PhysicsWorld* Of(const Scene& scene);

  private:
    friend class Collider2D;
    friend class EdgeCollider2D;
    friend class Rigidbody2D;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Scene& scene_;
};

}  // namespace vm
