#pragma once
// The rocket's flight component, found by a trigger zone on its own object or a parent.
#include "platform/core/SceneObject.h"
#include "run/PlayerMovement.h"

namespace vm {

inline PlayerMovement* FindPlayerMovement(SceneObject& zone) {
    for (Transform* t = &zone.transform(); t; t = t->parent())
        if (auto* pm = t->gameObject().GetComponent<PlayerMovement>()) return pm;
    return nullptr;
}

}  // namespace vm
