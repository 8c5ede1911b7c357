/*
 * Makes a question box from a template, fills in its texts and animates its opening and closing.
 * Start launches the growing routine; CloseConfirmBox stops it and launches the shrinking one,
 * which resets the time scale first and destroys the object last. Texts, buttons or a panel that
 * the template lacks are skipped.
 */
#include "menus/ConfirmMessageController.h"

#include "menus/BoxGrowth.h"

#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace vm {

namespace {

void SetFirstText(const Ref<SceneObject>& button, std::string_view msg) {
    if (auto* b = button.Get())
        if (auto* t = b->GetComponentInChildren<Text>(true)) t->text = msg;
}

// When the button is missing or has no Button component, the listener is dropped without a
// message.
void AddClick(const Ref<SceneObject>& button, std::function<void()> listener) {
    if (auto* b = button.Get())
        if (auto* btn = b->GetComponent<Button>()) btn->onClick.Add(std::move(listener));
}

}  // namespace

// The negative button receives only its label here; its effect comes from the template or from a
// later AddNegativeListener.
ConfirmMessageController* ConfirmMessageController::Open(Scene& scene, const Template& boxTemplate,
                                                         SceneObject* canvas, Question q) {
    SceneObject* obj = scene.Instantiate(boxTemplate);
    auto* box = obj ? obj->GetComponent<ConfirmMessageController>() : nullptr;
    // Covers both a template that made nothing and an object without this controller.
    if (!box) return nullptr;
    if (canvas) box->SetParent(*canvas);
    box->SetConfirmTitle(q.title);
    box->SetConfirmMessage(q.message);
    box->SetPositiveButtonText(q.positive);
    box->SetNegativeButtonText(q.negative);
    box->AddPositiveListener(std::move(q.onPositive));
    return box;
}

void ConfirmMessageController::Start() {
    gameObject().SetName("ConfirmMessage");
    grow_ = StartRoutine(GrowBox());
}

void ConfirmMessageController::SetParent(SceneObject& canvas) {
    // Keeping the world placement changes the local values, so the local position and scale are
    // set explicitly afterwards.
    transform().SetParent(&canvas.transform(), true);
    transform().SetLocalPosition({0, 0, 0});
    transform().SetLocalScale({1, 1, 1});
    if (auto* rect = GetComponent<UIRect>()) rect->anchoredPosition = {0, 0};
}

void ConfirmMessageController::SetConfirmTitle(std::string_view title) {
    if (auto* t = confirmTitle.Get()) t->text = title;
}

void ConfirmMessageController::SetConfirmMessage(std::string_view msg) {
    if (auto* t = confirmMsg.Get()) t->text = msg;
}

void ConfirmMessageController::SetPositiveButtonText(std::string_view msg) {
    SetFirstText(positiveBtn, msg);
}

void ConfirmMessageController::SetNegativeButtonText(std::string_view msg) {
    SetFirstText(negativeBtn, msg);
}

void ConfirmMessageController::AddPositiveListener(std::function<void()> listener) {
    AddClick(positiveBtn, std::move(listener));
}

void ConfirmMessageController::AddNegativeListener(std::function<void()> listener) {
    AddClick(negativeBtn, std::move(listener));
}

void ConfirmMessageController::CloseConfirmBox() {
    // Growing and shrinking at once would leave the box's end to chance.
    StopRoutine(grow_);
    StartRoutine(KillOnAnimationEnd());
}

Routine ConfirmMessageController::GrowBox() {
    co_await GrowBoxHolder(holder, kGrowTime);
}

Routine ConfirmMessageController::KillOnAnimationEnd() {
    // Every question that paused the game resumes it when answered.
    Time::timeScale = 1.f;
    for (;;) {
        auto* h = holder.Get();
        // Testing x is enough, since all three axes shrink by the same step.
        if (!h || h->transform().localScale().x <= 0.f) {
            scene().Destroy(&gameObject());
            co_return;
        }
        Vec3 s = h->transform().localScale();
        // A scale of 1.1 goes through 0.9, 0.7, 0.5, 0.3 and 0.1 to about -0.1, and the next check
        // then destroys the box: six steps, at whatever frame rate.
        h->transform().SetLocalScale({s.x - kShrinkStep, s.y - kShrinkStep, s.z - kShrinkStep});
        co_await NextFrame{};
    }
}

}  // namespace vm
