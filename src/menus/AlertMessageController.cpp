/*
 * Drives the life of a message box: Start launches the growing routine, and CloseAlertBox replaces
 * it with the shrinking one, which destroys the object at the end. Both routines write the scale
 * of the same holder, so only one of them may run at a time.
 */
#include "menus/AlertMessageController.h"

#include "menus/BoxGrowth.h"

#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace vm {

void AlertMessageController::Start() {
    gameObject().SetName("AlertMessage");
    grow_ = StartRoutine(GrowBox());
}

void AlertMessageController::SetParent(SceneObject& canvas) {
    transform().SetParent(&canvas.transform(), false);
    transform().SetLocalPosition({0, 0, 0});
    transform().SetLocalScale({1, 1, 1});
    if (auto* rect = GetComponent<UIRect>()) rect->anchoredPosition = {0, 0};
}

void AlertMessageController::SetAlertMessage(std::string_view msg) {
    if (auto* t = gameObject().GetComponentInChildren<Text>(true)) t->text = msg;
    OnAlertShown.Raise(msg);
}

void AlertMessageController::CloseAlertBox() {
    // A box closed while still growing would otherwise have both routines cancel each
    // other's steps and never go away.
    StopRoutine(grow_);
    StartRoutine(KillOnAnimationEnd());
}

Routine AlertMessageController::GrowBox() {
    co_await GrowBoxHolder(holder, kAnimationTime);
}

Routine AlertMessageController::KillOnAnimationEnd() {
    // Fixed once, from the frame in which closing starts: a 0.02 s frame gives 0.02 / 0.2 = 0.1,
    // about ten steps from full size.
    const float step = Time::unscaledDeltaTime / kAnimationTime;
    for (;;) {
        // Looked up afresh each frame, as the panel may disappear while the routine waits; the box
        // is then destroyed at once.
        auto* h = holder.Get();
        if (!h || h->transform().localScale().x <= 0.f) {
            scene().Destroy(&gameObject());
            co_return;
        }
        Vec3 s = h->transform().localScale();
        h->transform().SetLocalScale({s.x - step, s.y - step, s.z - step});
        co_await NextFrame{};
    }
}

}  // namespace vm
