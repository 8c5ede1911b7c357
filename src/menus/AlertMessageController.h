#pragma once
// A modal box with one message. It grows in when it appears and shrinks away when closed,
// then destroys itself. The loading panels use it too and close it by code.
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"

namespace vm {

class AlertMessageController : public Component {
  public:
    // Seconds the growing and (for this box) the shrinking take.
    static constexpr float kAnimationTime = 0.2f;

    // Raised with the message every time a box is given one (the report lists them).
    static inline Event<std::string_view> OnAlertShown;

    // Editor-set: the visible panel, whose scale is animated.
    Ref<SceneObject> holder;

    void Start() override;

    // Places the box on the canvas, keeping its local placement values.
    void SetParent(SceneObject& canvas);
    void SetAlertMessage(std::string_view msg);
    void CloseAlertBox();
    Routine GrowBox();

  private:
    Routine KillOnAnimationEnd();
    RoutineHandle grow_{};
};

}  // namespace vm
