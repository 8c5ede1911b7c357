/*
 * Adds the physics world and then the UI system to the scene.
 */
#include "Builders.h"
#include "platform/physics/Physics2D.h"
#include "platform/ui/UISystem.h"

namespace vm {

void BuildEngine(Scene& scene, SceneContext&) {
    scene.EmplaceSystem<PhysicsWorld>(scene);
    scene.EmplaceSystem<UISystem>(scene);
}

}  // namespace vm
