#pragma once
// An arrow on the indicator layer that shows where an off-screen missile or meteor is: kept
// at the screen's edge while the target is outside the screen's width, hidden (alpha 0)
// while it is within it, and destroyed in the first frame after the target is gone.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Color.h"

namespace vm {

class Image;
class UIRect;

class IndicatorScript : public Component {
  public:
    Ref<SceneObject> target;
    Ref<Image> image;
    Ref<UIRect> placement;  // the element's rect; its transform carries position and scale
    bool ifTargetSet = false;
    Ref<SceneObject> layerPlacement;  // the indicator layer (the parent)

    // Binds a fresh indicator to `target`, tinted `color`, turned `rot` degrees.
    void SetTarget(SceneObject* target, Color color, float rot);
    void Reset();
    void UpdatePosition();

    void Update() override;
};

}  // namespace vm
