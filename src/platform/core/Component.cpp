/*
 * Passes a component's lookups, routines and delayed calls on to its owner and the owner's scene,
 * so those calls need an owner to be set first.
 */
#include "Component.h"

#include "Scene.h"
#include "SceneObject.h"

namespace vm {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }
std::string_view Component::tag() const { return owner_->tag(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // With no owner yet, only the flag is kept.
    if (!owner_) return;
    Scene& s = owner_->scene();
    // On an inactive object only the flag changes.
    if (on && owner_->activeInHierarchy() && !live_) {
        s.Activate(this);
    } else if (!on && live_) {
        // Cleared before OnDisable, so the hook already sees the component as not live and can
        // enable it again.
        live_ = false;
        s.NoteLive(this, -1);
        s.phasesDirty_ = true;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return owner_->scene().StartRoutine(this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle h) { owner_->scene().StopRoutine(h); }
void Component::StopAllRoutines() { owner_->scene().StopRoutinesOf(this); }
InvokeHandle Component::Invoke(float seconds, std::function<void()> fn) {
    return owner_->scene().Invoke(this, seconds, std::move(fn));
}
void Component::CancelInvoke(InvokeHandle h) { owner_->scene().CancelInvoke(h); }
void Component::CancelInvokes() { owner_->scene().CancelInvokesOf(this); }

}  // namespace vm
