#pragma once
// The opening animation shared by the alert and confirm boxes.
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneObject.h"

namespace vm {

// Grows `holder` from nothing, by the first frame's share of `seconds` each frame, and
// stops once it is just past full size. The step uses the real frame length: a box opened
// while the game is slowed (the exit question runs at 0.01) or paused still opens in time.
Routine GrowBoxHolder(Ref<SceneObject> holder, float seconds);

}  // namespace vm
