/*
 * Moves its object toward a target by at most speed times the frame time, and leaves it still
 * while there is no target.
 */
#include "AuraMovement.h"

#include "platform/core/Time.h"
#include "platform/math/Mathf.h"

namespace vm {

void AuraMovement::SetMoveTowards(SceneObject* target, float newSpeed) {
    moveTowards = target;
    speed = newSpeed;
}

// Without this reset, an aura enabled again would go on chasing its previous target.
void AuraMovement::OnEnable() {
    moveTowards.Reset();
}

void AuraMovement::Update() {
    SceneObject* goal = moveTowards.Get();
    if (!goal) return;
    Transform& t = transform();
    t.SetPosition(MoveTowards(t.position(), goal->transform().position(), speed * Time::deltaTime));
}

}  // namespace vm
