#pragma once
// A modal question: a title, a message and two buttons whose effects the caller adds.
// Grows in when it appears; closing it restores normal game speed and shrinks it away in
// a fixed number of frames, then it destroys itself.
#include <functional>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"

namespace vm {

class Scene;
struct Template;

class ConfirmMessageController : public Component {
  public:
    static constexpr float kGrowTime = 0.2f;
    // Subtracted from the scale every frame while closing, whatever the frame's length.
    static constexpr float kShrinkStep = 0.2f;

    // Editor-set.
    Ref<Text> confirmTitle;
    Ref<Text> confirmMsg;
    Ref<SceneObject> positiveBtn;  // has a Button; its label is the first text below it
    Ref<SceneObject> negativeBtn;
    Ref<SceneObject> holder;  // the visible panel, whose scale is animated

    // The texts and the effect of the positive button of one question.
    struct Question {
        std::string_view title, message, positive, negative;
        std::function<void()> onPositive;
    };
    // Makes a box from the template, places it on the canvas (when there is one) and
    // fills it in; null when the template makes no box.
    static ConfirmMessageController* Open(Scene& scene, const Template& boxTemplate,
                                          SceneObject* canvas, Question question);

    void Start() override;

    // Places the box on the canvas, keeping its world placement.
    void SetParent(SceneObject& canvas);
    void SetConfirmTitle(std::string_view title);
    void SetConfirmMessage(std::string_view msg);
    void SetPositiveButtonText(std::string_view msg);
    void SetNegativeButtonText(std::string_view msg);
    // Appended to the button's click actions; the template's close action stays first.
    void AddPositiveListener(std::function<void()> listener);
    void AddNegativeListener(std::function<void()> listener);
    void CloseConfirmBox();
    Routine GrowBox();

  private:
    Routine KillOnAnimationEnd();
    RoutineHandle grow_{};
};

}  // namespace vm
