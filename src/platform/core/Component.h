#pragma once
// Base of every behaviour the engine calls. All hooks are optional and run on the main
// thread: Awake (when the object is first active), OnEnable, Start (before the first
// frame the component runs), FixedUpdate, Update, LateUpdate, OnDisable, OnDestroy, and
// the contact hooks after a physics step.
#include <functional>
#include <string_view>

#include "Object.h"
#include "Routine.h"

namespace vm {

class SceneObject;
class Transform;
class Scene;
class Collider2D;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;
    std::string_view tag() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool isActiveAndEnabled() const { return live_; }

    template <typename T>
    T* GetComponent() const;

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();
    // Runs fn once after `seconds` of game time, unless this component is gone by then.
    InvokeHandle Invoke(float seconds, std::function<void()> fn);
    void CancelInvoke(InvokeHandle h);
    void CancelInvokes();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The empty defaults note that they ran: the scene then stops calling the hook.
    virtual void FixedUpdate() { skips_ |= kSkipsFixedUpdate; }
    virtual void Update() { skips_ |= kSkipsUpdate; }
    virtual void LateUpdate() { skips_ |= kSkipsLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(Collider2D&) {}
    virtual void OnTriggerEnter(Collider2D&) {}
    virtual void OnTriggerExit(Collider2D&) {}

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable has run and OnDisable has not
    bool destroyMarked_ = false;
    bool startQueued_ = false;
    uint32_t sceneIndex_ = 0;  // slot in the scene's component list
    // The per-frame hooks this component does not override (learnt when their default ran).
    enum : uint8_t { kSkipsFixedUpdate = 1, kSkipsUpdate = 2, kSkipsLateUpdate = 4 };
    uint8_t skips_ = 0;
};

}  // namespace vm
