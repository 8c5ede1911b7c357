/*
 * Cancels inherited rotation by setting the world rotation, not the local one.
 */
#include "LockRotation.h"

#include "platform/core/Transform.h"

namespace vm {

void LockRotation::LateUpdate() {
    transform().SetRotation(Quat::Identity());
}

}  // namespace vm
