#pragma once
// The "Earn Auras?" offer: a confirm box whose "Watch" button plays the rewarded video;
// a video watched to the end credits the auras (see AdsManager).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"

namespace vm {

class AddAuraController : public Component {
  public:
    // Editor-set.
    const Template* confirmBoxTemplate = nullptr;
    Ref<SceneObject> canvas;  // receives the box; the object named "Canvas" when empty

    void Start() override;
    void AddAura();
};

}  // namespace vm
