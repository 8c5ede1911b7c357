/*
 * Forwards the run's requests to the current PathCreator. Its Instance is looked up again on each
 * call, so no pointer is kept here between calls.
 */
#include "run/CaveLink.h"

#include "cave/PathCreator.h"
#include "platform/core/SceneObject.h"

namespace vm::cave_link {

bool Present() {
    return PathCreator::Instance.Get() != nullptr;
}

float GetCaveHeight(float fallback) {
    if (auto* p = PathCreator::Instance.Get()) return p->GetCaveHeight();
    return fallback;
}

Vec3 GetRevivalPosition(Vec3 fallback) {
    if (auto* p = PathCreator::Instance.Get()) return p->GetRevivalPosition();
    return fallback;
}

void PlayerBeingRevived() {
    if (auto* p = PathCreator::Instance.Get()) p->PlayerBeingRevived();
}

void ResetPath() {
    if (auto* p = PathCreator::Instance.Get()) p->ResetPath();
}

void DisableMissiles() {
    if (auto* p = PathCreator::Instance.Get()) p->DisableMissiles();
}

void RecycleObject(SceneObject& obj) {
    if (auto* p = PathCreator::Instance.Get()) {
        p->RecycleObject(&obj);
        // Leaves the object's state wholly to the cave builder; the deactivation below is only for
        // a scene without one.
        return;
    }
    obj.SetActive(false);
}

}  // namespace vm::cave_link
