#pragma once
// The 2D physics world (Box2D): zero gravity, one step per fixed step, contacts queued
// during the step and dispatched after it to the components on each collider's object.
// World units are Box2D metres.
#include <memory>

#include "../core/Scene.h"
#include "../math/Vec.h"

class b2World;

namespace vm {

class Collider2D;
class Rigidbody2D;

class PhysicsWorld : public SceneSystem {
  public:
    // Creates the world and plugs it into the scene's frame (step 3 of the frame).
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    // The world of the current scene, or null when none was made.
    static PhysicsWorld* Instance();

    void PhysicsStep(float dt) override;
    b2World& world();
    size_t contactCount() const;  // live Box2D contacts (for benchmarks and tests)
    size_t bodyCount() const;     // Box2D bodies, own static bodies of colliders included
    // The world of a given scene, or null.
    static PhysicsWorld* Of(const Scene& scene);

  private:
    friend class Collider2D;
    friend class Rigidbody2D;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Scene& scene_;
};

}  // namespace vm
