#pragma once
// The run's calls into the cave builder, in one place. Each does nothing (or answers the
// given fallback) when the scene has no cave builder, as in small test ranges.
#include "platform/math/Vec.h"

namespace vm {

class SceneObject;

namespace cave_link {

bool Present();
float GetCaveHeight(float fallback);
Vec3 GetRevivalPosition(Vec3 fallback);
void PlayerBeingRevived();
void ResetPath();
void DisableMissiles();
// Returns a placed object to its pool; without a cave builder it is deactivated.
void RecycleObject(SceneObject& obj);

}  // namespace cave_link
}  // namespace vm
