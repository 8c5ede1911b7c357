/*
 * Copies the parent's local x scale once, at Start, so later scale changes do not reach the trail.
 */
#include "TrailResizer.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Renderers.h"

namespace vm {

void TrailResizer::Start() {
    auto* trail = GetComponent<TrailRenderer>();
    Transform* parent = transform().parent();
    if (trail && parent) trail->widthMultiplier = parent->localScale().x;
}

}  // namespace vm
