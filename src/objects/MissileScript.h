#pragma once
// A homing missile: flies along its own x axis at `factor` times the rocket's launch speed,
// turning toward its target by a fraction of the remaining angle each physics step. It
// explodes on its first solid contact (which counts as a missile dodged) and, once it has
// lost its target, flies straight and goes back to its pool 5 s later.
#include "cave/ObjectPooler.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneObject.h"

namespace vm {

class Collider2D;
class PathCreator;

class MissileScript : public ObjectPooler {
  public:
    static constexpr float kReturnDelay = 5.f;  // seconds from a lost target to the pool

    // Editor-set.
    float factor = 1.5f;       // speed as a multiple of the rocket's speed
    float rotationRate = 2.f;  // fraction of the remaining angle turned per second

    Ref<SceneObject> target;
    Ref<Collider2D> boxCollider;
    bool follower = false;
    float speed = 0;

    // Arms a missile just taken from the pool and placed.
    void SetTarget(SceneObject* target, float rocketSpeed, bool follower);
    void LoseTarget();

    // Whether this missile listens to the cave builder's missile-disabling event.
    bool subscribed() const { return subscribed_; }
    bool returnPending() const { return returnPending_; }

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnCollisionEnter(Collider2D& other) override;

  private:
    void Unsubscribe();
    void CancelPendingReturn();

    Ref<PathCreator> subscribedTo_;
    EventToken token_ = 0;
    bool subscribed_ = false;
    InvokeHandle pendingReturn_{};
    bool returnPending_ = false;
};

}  // namespace vm
