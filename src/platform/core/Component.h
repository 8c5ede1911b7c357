#pragma once
// Base of every behaviour the engine calls. All hooks are optional and run on the main
// thread: Awake (when the object is first active), OnEnable, Start (before the first
// frame the component runs), FixedUpdate, Update, LateUpdate, OnDisable, OnDestroy, and
// the contact hooks after a physics step.
#include <concepts>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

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

    // Cheap type tests. A class whose components are looked for in walks over many of them
    // every frame (the UI's hit test and draw list visit every element) names a bit of its
    // own as `static constexpr uint16_t kComponentKind` and sets it in its constructor with
    // AddKind; every subclass then carries it, so testing the bit answers what a
    // dynamic_cast to that class would, without the cast. Bits given out: 0-6, ui/UI.h.
    uint16_t kinds() const { return kinds_; }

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
    // The scene calls the per-frame hooks only on components whose class overrides them
    // (known when the component is added); an empty default that runs anyway notes it, and
    // the scene stops calling that hook.
    virtual void FixedUpdate() { skips_ |= kSkipsFixedUpdate; }
    virtual void Update() { skips_ |= kSkipsUpdate; }
    virtual void LateUpdate() { skips_ |= kSkipsLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(Collider2D&) {}
    virtual void OnTriggerEnter(Collider2D&) {}
    virtual void OnTriggerExit(Collider2D&) {}

    // The per-frame hooks that class T leaves as the empty defaults. A hook that cannot be
    // named from here (declared private) counts as overridden.
    template <typename T>
    static constexpr uint8_t DefaultHooksOf() {
        using Hook = void (Component::*)();
        uint8_t m = 0;
        if constexpr (requires {
                          { &T::FixedUpdate } -> std::same_as<Hook>;
                      })
            m |= kSkipsFixedUpdate;
        if constexpr (requires {
                          { &T::Update } -> std::same_as<Hook>;
                      })
            m |= kSkipsUpdate;
        if constexpr (requires {
                          { &T::LateUpdate } -> std::same_as<Hook>;
                      })
            m |= kSkipsLateUpdate;
        return m;
    }

protected:
    void AddKind(uint16_t bits) { kinds_ |= bits; }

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
    uint16_t kinds_ = 0;
    uint32_t sceneIndex_ = 0;  // slot in the scene's component list
    uint64_t serial_ = 0;      // creation order in the scene, never reused
    // Bit (1 << phase) of the per-frame hooks: phase 0 FixedUpdate, 1 Update, 2 LateUpdate.
    enum : uint8_t { kSkipsFixedUpdate = 1, kSkipsUpdate = 2, kSkipsLateUpdate = 4 };
    // The per-frame hooks this component does not override.
    uint8_t skips_ = 0;
    // The scene's per-frame lists that hold this component.
    uint8_t listed_ = 0;
};

// The component as a T, or null: CastComponent<Image>(c) is dynamic_cast<Image*>(c), by the
// kind bit where T has one.
template <typename T>
T* CastComponent(Component* c) {
    using U = std::remove_cv_t<T>;
    if constexpr (requires { U::kComponentKind; })
        return c && (c->kinds() & U::kComponentKind) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}
template <typename T>
const T* CastComponent(const Component* c) {
    return CastComponent<const T>(const_cast<Component*>(c));
}

}  // namespace vm
