#pragma once
// The scene owns every SceneObject and runs the frame:
//   1 poll input, 2 Start, 3 fixed steps (FixedUpdate, physics step, contacts; at most 5),
//   4 Update, 5 routines and timed calls, 6 LateUpdate, 7 render, 8 end-of-frame destroys.
// Subsystems (input, physics, rendering) plug in as SceneSystems.
#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../math/Quat.h"
#include "../math/Vec.h"
#include "Ref.h"
#include "Routine.h"
#include "SceneObject.h"
#include "Template.h"

namespace vm {

class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void PollInput() {}
    // One physics step of dt seconds and the dispatch of its contacts.
    virtual void PhysicsStep(float) {}
    virtual void Render() {}
    virtual void EndFrame() {}
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene being run (the most recently created one that still exists).
    static Scene* Current();

    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const Template& t, Vec3 position = {}, Quat rotation = {},
                             SceneObject* parent = nullptr);
    // Destroys at the end of the current frame (or after `seconds` of game time).
    void Destroy(SceneObject* obj);
    void Destroy(SceneObject* obj, float seconds);
    void Destroy(Component* c);
    // Destroys at once with all hooks; for teardown and tests.
    void DestroyImmediate(SceneObject* obj);

    // Root objects by name, or a path from a root ("Canvas/Game/Score").
    SceneObject* Find(std::string_view path) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    size_t objectCount() const { return owned_.size(); }
    // Objects made since the scene began (for benchmarks that tell events apart).
    uint64_t objectsCreated() const { return objectsCreated_; }
    const std::vector<SceneObject*>& roots() const { return roots_; }
    // How many live components carry a kind bit (Component::kinds): a system can tell that
    // nothing of a kind is live without walking the scene.
    uint32_t liveOfKind(uint16_t bit) const { return liveKinds_[std::countr_zero(bit)]; }

    void AddSystem(SceneSystem* s) { systems_.push_back(s); }
    // Makes a system that the scene owns (destroyed after every object).
    template <typename T, typename... Args>
    T* EmplaceSystem(Args&&... args) {
        auto p = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = p.get();
        ownedSystems_.push_back(std::move(p));
        AddSystem(raw);
        return raw;
    }
    void RemoveSystem(SceneSystem* s);

    // Runs one frame whose real duration was realDelta seconds.
    void Frame(float realDelta);

    // Used by Component.
    RoutineHandle StartRoutine(Component* owner, Routine r);
    void StopRoutine(RoutineHandle h);
    void StopRoutinesOf(const Component* owner);
    InvokeHandle Invoke(Component* owner, float seconds, std::function<void()> fn);
    void CancelInvoke(InvokeHandle h);
    void CancelInvokesOf(const Component* owner);
    size_t routineCount() const;

private:
    friend class SceneObject;
    friend class Component;
    struct DelayedDestroy {
        Ref<SceneObject> target;
        double due;
    };
    // The live components that run one per-frame hook, in creation order. Entries of
    // components that stopped being live stay (skipped) until the end of the frame; a
    // destroyed component's entry is emptied at once and keeps its place.
    struct PhaseEntry {
        uint64_t serial;
        Component* c;
    };
    struct Phase {
        std::vector<PhaseEntry> list;
        size_t cursor = kNotWalking;  // the entry being called while the phase runs
    };
    static constexpr size_t kNotWalking = static_cast<size_t>(-1);
    static constexpr int kPhases = 3;  // FixedUpdate, Update, LateUpdate
    struct TimedCall {
        uint64_t id;
        Handle owner;
        double due;
        std::function<void()> fn;
        bool cancelled;
    };

    SceneObject* NewObject(std::string name, SceneObject* parent, bool suspended);
    void Register(Component* c);
    void Activate(Component* c);
    void Deactivate(Component* c);
    void RunStarts();
    void RunRoutines();
    void RunTimedCalls();
    void ProcessDestroys();
    void FreeObject(SceneObject* obj);
    void ForgetComponent(Component* c);
    void DestroyComponentNow(Component* c);
    // Closes the holes destroyed components left in the list, once there are enough of them.
    void Compact();
    static constexpr size_t kCompactHoles = 256;
    // Adds a component that has just become live to the lists of the hooks it has.
    void Enlist(Component* c);
    void Unlist(Component* c);
    // Drops the entries of components that are no longer live (end of frame).
    void PrunePhases();
    template <typename F>
    void RunPhase(int phase, F&& f);

    std::vector<std::unique_ptr<SceneObject>> owned_;  // index == SceneObject::sceneIndex_
    std::vector<SceneObject*> roots_;
    std::vector<Component*> components_;  // creation order; null where destroyed
    size_t liveComponents_ = 0;
    Phase phases_[kPhases];
    bool phasesDirty_ = false;
    uint64_t nextSerial_ = 1;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> startBatch_;
    std::vector<Handle> pendingDestroyHandles_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<SceneObject*> destroyScratch_;
    std::vector<TimedCall> timedCalls_;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::vector<std::unique_ptr<RoutineState>> spareRoutineStates_;
    std::vector<SceneSystem*> systems_;
    std::vector<std::unique_ptr<SceneSystem>> ownedSystems_;
    uint64_t nextRoutineId_ = 1;
    uint64_t objectsCreated_ = 0;
    uint64_t nextInvokeId_ = 1;
    double fixedAccumulator_ = 0;
    bool componentsDirty_ = false;
    uint32_t liveKinds_[16] = {};
    // Counts a component that became live (+1) or stopped being live (-1) by its kinds.
    void NoteLive(const Component* c, int delta) {
        for (uint16_t k = c->kinds_; k; k = static_cast<uint16_t>(k & (k - 1)))
            liveKinds_[std::countr_zero(k)] += static_cast<uint32_t>(delta);
    }
    Scene* previous_ = nullptr;
};

// Shorthands on the current scene, for game code.
inline SceneObject* Instantiate(const Template& t, Vec3 position = {}, Quat rotation = {},
                                SceneObject* parent = nullptr) {
    return Scene::Current()->Instantiate(t, position, rotation, parent);
}
inline void Destroy(SceneObject* obj) {
    if (obj) Scene::Current()->Destroy(obj);
}
inline void Destroy(SceneObject* obj, float seconds) {
    if (obj) Scene::Current()->Destroy(obj, seconds);
}

}  // namespace vm
