#pragma once
// An aura pickup: waits where it was placed until the rocket's collector zone draws it in,
// then flies straight at the zone at its own speed, never past it.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

namespace vm {

class AuraMovement : public Component {
  public:
    Ref<SceneObject> moveTowards;
    float speed = 0;  // world units per second

    void SetMoveTowards(SceneObject* target, float speed);

    // A reused aura waits in place.
    void OnEnable() override;
    void Update() override;
};

}  // namespace vm
