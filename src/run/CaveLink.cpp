#include "run/CaveLink.h"

#include "platform/core/SceneObject.h"
#if __has_include("cave/PathCreator.h")
#include "cave/PathCreator.h"
#define VM_HAS_CAVE 1
#endif

namespace vm::cave_link {

bool Present() {
#ifdef VM_HAS_CAVE
    return PathCreator::Instance.Get() != nullptr;
#else
    return false;
#endif
}

float GetCaveHeight(float fallback) {
#ifdef VM_HAS_CAVE
    if (auto* p = PathCreator::Instance.Get()) return p->GetCaveHeight();
#endif
    return fallback;
}

Vec3 GetRevivalPosition(Vec3 fallback) {
#ifdef VM_HAS_CAVE
    if (auto* p = PathCreator::Instance.Get()) return p->GetRevivalPosition();
#endif
    return fallback;
}

void PlayerBeingRevived() {
#ifdef VM_HAS_CAVE
    if (auto* p = PathCreator::Instance.Get()) p->PlayerBeingRevived();
#endif
}

void ResetPath() {
#ifdef VM_HAS_CAVE
    if (auto* p = PathCreator::Instance.Get()) p->ResetPath();
#endif
}

void DisableMissiles() {
#ifdef VM_HAS_CAVE
    if (auto* p = PathCreator::Instance.Get()) p->DisableMissiles();
#endif
}

void RecycleObject(SceneObject& obj) {
#ifdef VM_HAS_CAVE
    if (auto* p = PathCreator::Instance.Get()) {
        p->RecycleObject(&obj);
        return;
    }
#endif
    obj.SetActive(false);
}

}  // namespace vm::cave_link
