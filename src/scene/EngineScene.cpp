#include "Builders.h"
#include "platform/physics/Physics2D.h"
#if __has_include("platform/ui/UISystem.h")
#include "platform/ui/UISystem.h"
#define VM_HAS_UI_SYSTEM 1
#endif

namespace vm {

void BuildEngine(Scene& scene, SceneContext&) {
    scene.EmplaceSystem<PhysicsWorld>(scene);
#ifdef VM_HAS_UI_SYSTEM
    scene.EmplaceSystem<UISystem>(scene);
#endif
}

}  // namespace vm
