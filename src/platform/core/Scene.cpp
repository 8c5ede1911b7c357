/*
 * Owns the scene's objects and drives them through each frame. Frame advances the clock, polls
 * input, runs pending starts, fixed steps, updates, routines, timed calls and late updates,
 * renders, and only then carries out queued destroys and tidies the lists. Activate and Deactivate
 * keep a component's live flag in step with the phase lists, which are ordered by serial number.
 * Hooks may change the scene while a list is being walked, so entries are blanked or flagged
 * during the walk and erased later. Work kept across frames refers to its owner by handle, so it
 * notices when the owner has died.
 */
#include "Scene.h"

#include <algorithm>

#include "Log.h"
#include "RoutineState.h"
#include "Time.h"

namespace vm {

namespace {
Scene* g_current = nullptr;
}

// Scenes stack: the one that was current is remembered and becomes current again when this one is
// destroyed. The clock is shared, so a new scene also resets it.
Scene::Scene() : previous_(g_current) {
    g_current = this;
    Time::Reset();
    components_.reserve(1024);
    pendingStart_.reserve(256);
    startBatch_.reserve(256);
    pendingDestroyHandles_.reserve(256);
    timedCalls_.reserve(128);
    routines_.reserve(128);
    spareRoutineStates_.reserve(128);
    destroyScratch_.reserve(64);
}

Scene::~Scene() {
    while (!roots_.empty()) DestroyImmediate(roots_.back());
    for (auto& s : routines_)
        if (s->root) s->root.destroy();
    routines_.clear();
    // This list holds plain pointers, so it is emptied before the owned systems behind them are
    // freed.
    systems_.clear();
    while (!ownedSystems_.empty()) ownedSystems_.pop_back();  // newest first
    if (g_current == this) g_current = previous_;
}

Scene* Scene::Current() { return g_current; }

SceneObject* Scene::NewObject(std::string name, SceneObject* parent, bool suspended) {
    auto owned = std::unique_ptr<SceneObject>(new SceneObject(this, std::move(name)));
    SceneObject* obj = owned.get();
    ++objectsCreated_;
    obj->sceneIndex_ = static_cast<uint32_t>(owned_.size());
    owned_.push_back(std::move(owned));
    obj->suspended_ = suspended;
    if (parent) {
        obj->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&obj->transform_);
    } else {
        roots_.push_back(obj);
    }
    obj->RefreshActive(parent ? parent->activeInHierarchy_ : true);
    return obj;
}

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    return NewObject(std::move(name), parent, false);
}

SceneObject* Scene::Instantiate(const Template& t, Vec3 position, Quat rotation,
                                SceneObject* parent) {
    // The object stays suspended while build fills it and the transform is set, so the activation
    // at the end finds it complete and in place.
    SceneObject* obj = NewObject(t.name + "(Clone)", parent, true);
    if (t.build) t.build(*obj);
    obj->transform_.SetPosition(position);
    obj->transform_.SetRotation(rotation);
    obj->suspended_ = false;
    obj->RefreshActive(parent ? parent->activeInHierarchy_ : true);
    return obj;
}

void Scene::Register(Component* c) {
    c->sceneIndex_ = static_cast<uint32_t>(components_.size());
    // The serial never changes afterwards and fixes the component's place in every phase list.
    // sceneIndex_ is only its current position and is rewritten by Compact.
    c->serial_ = nextSerial_++;
    components_.push_back(c);
    ++liveComponents_;
}

namespace {
bool SerialBefore(const auto& entry, uint64_t serial) {
    return entry.serial < serial;
}
}  // namespace

void Scene::Enlist(Component* c) {
    for (int p = 0; p < kPhases; ++p) {
        const uint8_t bit = static_cast<uint8_t>(1u << p);
        // Skips phases the component does not take part in and those where it still has an entry.
        // One switched off and on again within a frame keeps its old entry, as PrunePhases has not
        // yet removed it.
        if ((c->skips_ | c->listed_) & bit) continue;
        c->listed_ |= bit;
        Phase& ph = phases_[p];
        auto at =
            std::lower_bound(ph.list.begin(), ph.list.end(), c->serial_, SerialBefore<PhaseEntry>);
        const auto pos = static_cast<size_t>(at - ph.list.begin());
        // Inserting at or before the cursor shifts the entry being called. With the cursor at 3
        // and an insert at 2, that entry moves to 4; unless the cursor follows, the same component
        // would be called twice.
        ph.list.insert(at, {c->serial_, c});
        // A component placed before the one being called waits for the next frame, as it
        // would have had the phase passed its place before it became live.
        if (ph.cursor != kNotWalking && pos <= ph.cursor) ++ph.cursor;
    }
}

void Scene::Unlist(Component* c) {
    for (int p = 0; p < kPhases; ++p) {
        if (!(c->listed_ & (1u << p))) continue;
        Phase& ph = phases_[p];
        auto at =
            std::lower_bound(ph.list.begin(), ph.list.end(), c->serial_, SerialBefore<PhaseEntry>);
        // The entry is blanked, not erased, so positions hold for a walk in progress. Its serial
        // stays behind, which keeps the list sorted for the binary searches.
        if (at != ph.list.end() && at->c == c) at->c = nullptr;
    }
    c->listed_ = 0;
    phasesDirty_ = true;
}

void Scene::PrunePhases() {
    if (!phasesDirty_) return;
    for (int p = 0; p < kPhases; ++p) {
        const uint8_t bit = static_cast<uint8_t>(1u << p);
        std::erase_if(phases_[p].list, [bit](const PhaseEntry& e) {
            Component* c = e.c;
            if (c && c->live_ && !(c->skips_ & bit)) return false;
            // Clearing the bit lets Enlist add the component again when it next becomes live.
            if (c) c->listed_ &= static_cast<uint8_t>(~bit);
            return true;
        });
    }
    phasesDirty_ = false;
}

// Awake runs once in a component's life, even if it is disabled; OnEnable runs each time it
// becomes live. Start is not called here but queued for RunStarts, and the two flags keep a
// component from being queued twice or started again.
void Scene::Activate(Component* c) {
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
        // A copy that removed itself in Awake (a second controller) never runs.
        if (!c->owner_->activeInHierarchy_ || c->destroyMarked_ || c->owner_->destroyMarked_)
            return;
    }
    if (c->enabled_ && !c->live_) {
        // Set before OnEnable, so a nested activation from that hook does not enlist or enable it
        // a second time.
        c->live_ = true;
        NoteLive(c, +1);
        Enlist(c);
        if (!c->started_ && !c->startQueued_) {
            c->startQueued_ = true;
            pendingStart_.push_back(c);
        }
        c->OnEnable();
    }
}

void Scene::Deactivate(Component* c) {
    if (c->live_) {
        c->live_ = false;
        NoteLive(c, -1);
        phasesDirty_ = true;
        c->OnDisable();
    }
    // Outside the live check, so routines of a component that was already disabled stop too.
    StopRoutinesOf(c);
}

void Scene::Destroy(SceneObject* obj) {
    if (!obj || obj->destroyMarked_) return;
    obj->destroyMarked_ = true;
    // A handle is queued instead of a pointer: if the object dies before the queue is processed,
    // the handle resolves to null and is skipped.
    pendingDestroyHandles_.push_back(obj->handle());
}

void Scene::Destroy(SceneObject* obj, float seconds) {
    if (!obj) return;
    // The delay is in game time, so it stands still while timeScale is 0.
    delayedDestroys_.push_back({Ref<SceneObject>(obj), Time::time + seconds});
}

void Scene::Destroy(Component* c) {
    if (!c || c->destroyMarked_) return;
    c->destroyMarked_ = true;
    pendingDestroyHandles_.push_back(c->handle());
}

void Scene::DestroyImmediate(SceneObject* obj) {
    // The test is on dying_, not destroyMarked_: an object queued by Destroy is already marked
    // when it arrives here and must still go through.
    if (!obj || obj->dying_) return;
    obj->destroyMarked_ = true;
    // Disable first (OnDisable on what was live), then OnDestroy, then free.
    obj->suspended_ = true;
    obj->RefreshActive(false);
    // The subtree goes into a scratch list shared by nested calls (an OnDestroy may
    // destroy another object at once): this call owns the entries from `first` on.
    const size_t first = destroyScratch_.size();
    destroyScratch_.push_back(obj);
    // The list grows while it is walked, which gathers the subtree level by level. Indexes are
    // used because push_back may move the storage.
    for (size_t i = first; i < destroyScratch_.size(); ++i) {
        SceneObject* o = destroyScratch_[i];
        o->dying_ = true;
        o->destroyMarked_ = true;
        for (Transform* c : o->transform_.children_) destroyScratch_.push_back(c->owner_);
    }
    const size_t last = destroyScratch_.size();
    // Every OnDestroy in the subtree runs before any of its objects is freed, so a hook can still
    // reach its parent, children and siblings.
    for (size_t i = first; i < last; ++i) {
        SceneObject* o = destroyScratch_[i];
        for (size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            StopRoutinesOf(c);
            if (c->awoken_) c->OnDestroy();
        }
    }
    if (Transform* p = obj->transform_.parent_) {
        std::erase(p->children_, &obj->transform_);
        obj->transform_.parent_ = nullptr;
    } else {
        std::erase(roots_, obj);
    }
    for (size_t i = first; i < last; ++i) FreeObject(destroyScratch_[i]);
    // Cuts the list back to where this call began, leaving an outer call's entries untouched.
    destroyScratch_.resize(first);
}

void Scene::ForgetComponent(Component* c) {
    StopRoutinesOf(c);
    if (c->startQueued_) std::replace(pendingStart_.begin(), pendingStart_.end(), c,
                                      static_cast<Component*>(nullptr));
    Unlist(c);
    components_[c->sceneIndex_] = nullptr;
    --liveComponents_;
    componentsDirty_ = true;
}

void Scene::FreeObject(SceneObject* obj) {
    for (auto& c : obj->components_) ForgetComponent(c.get());
    const uint32_t idx = obj->sceneIndex_;
    // The last object fills the gap, so removal needs no shifting: freeing index 2 of 5 moves the
    // object at 4 to 2 and updates its sceneIndex_. The dead one is held aside until the list is
    // consistent again, and only then destroyed.
    std::unique_ptr<SceneObject> dead = std::move(owned_[idx]);
    if (idx + 1 != owned_.size()) {
        owned_[idx] = std::move(owned_.back());
        owned_[idx]->sceneIndex_ = idx;
    }
    owned_.pop_back();
    dead.reset();
}

void Scene::DestroyComponentNow(Component* c) {
    SceneObject* o = c->owner_;
    if (c->live_) {
        c->live_ = false;
        NoteLive(c, -1);
        phasesDirty_ = true;
        c->OnDisable();
    }
    StopRoutinesOf(c);
    if (c->awoken_) c->OnDestroy();
    // The scene's lists must drop the pointer before the erase below frees the component.
    ForgetComponent(c);
    auto& list = o->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            list.erase(it);
            break;
        }
    }
}

void Scene::ProcessDestroys() {
    // The size is read again on each pass, so anything that OnDisable or OnDestroy queues is
    // destroyed in this same call.
    for (size_t i = 0; i < pendingDestroyHandles_.size(); ++i) {
        Object* o = Object::Resolve(pendingDestroyHandles_[i]);
        if (!o) continue;
        if (auto* so = dynamic_cast<SceneObject*>(o))
            DestroyImmediate(so);
        else if (auto* c = dynamic_cast<Component*>(o))
            DestroyComponentNow(c);
    }
    pendingDestroyHandles_.clear();
}

SceneObject* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    // Several roots may share a name. For "a/b", each root called "a" is tried until one of them
    // has a "b" below it.
    for (SceneObject* r : roots_) {
        if (r->name() != head) continue;
        if (slash == std::string_view::npos) return r;
        if (SceneObject* f = r->Find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    // The order is that of owned_, which FreeObject reshuffles, so with several matches the result
    // need not be the oldest object.
    for (auto& o : owned_)
        if (o->activeInHierarchy_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Scene::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (auto& o : owned_)
        if (o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

void Scene::RemoveSystem(SceneSystem* s) { std::erase(systems_, s); }

// --- routines --------------------------------------------------------------------------

static void ResumeState(RoutineState* s) {
    // Resumes can nest, since a running routine may start another. The previous state is put back
    // afterwards so that the outer routine's next wait is registered on itself.
    RoutineState* prev = RoutineState::current;
    RoutineState::current = s;
    s->running = true;
    s->wait = RoutineState::Wait::None;
    s->leaf.resume();
    s->running = false;
    RoutineState::current = prev;
    // A routine stopped while it was running could not be destroyed then, as its own frame was
    // executing. It is destroyed here, once control has come back.
    if (s->root && (s->root.done() || s->stopped)) {
        s->root.destroy();
        s->root = {};
        s->stopped = true;
    }
}

RoutineHandle Scene::StartRoutine(Component* owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    if (!owner || !owner->owner_->activeInHierarchy_) {
        Log::Warning("a routine cannot start on an inactive object");
        h.destroy();
        return {};
    }
    std::unique_ptr<RoutineState> state;
    if (!spareRoutineStates_.empty()) {
        state = std::move(spareRoutineStates_.back());
        spareRoutineStates_.pop_back();
        *state = RoutineState{};
    } else {
        state = std::make_unique<RoutineState>();
    }
    state->id = nextRoutineId_++;
    state->owner = owner->handle();
    state->root = h;
    state->leaf = h;
    // The state is held by pointer, so s stays valid when the routine starts others during its
    // first run and routines_ grows.
    RoutineState* s = state.get();
    routines_.push_back(std::move(state));
    ResumeState(s);
    return {s->id};
}

static void StopState(RoutineState* s) {
    if (s->stopped) return;
    s->stopped = true;
    // A running routine is only flagged; ResumeState destroys it after it suspends or returns.
    if (!s->running && s->root) {
        s->root.destroy();
        s->root = {};
    }
}

void Scene::StopRoutine(RoutineHandle h) {
    for (auto& s : routines_)
        if (s->id == h.id) StopState(s.get());
}

void Scene::StopRoutinesOf(const Component* owner) {
    const Handle oh = owner->handle();
    for (auto& s : routines_)
        if (s->owner == oh) StopState(s.get());
}

size_t Scene::routineCount() const {
    size_t n = 0;
    for (auto& s : routines_) n += s->stopped ? 0 : 1;
    return n;
}

void Scene::RunRoutines() {
    // Routines started during this walk lie beyond n and are left for the next frame.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = routines_[i].get();
        // A routine that suspended in this frame is not resumed in it: one started in Update of
        // frame 10 that awaits NextFrame goes on in frame 11. Even a wait of zero seconds lasts
        // until then.
        if (s->stopped || !s->root || s->suspendedFrame >= Time::frameCount) continue;
        bool due = false;
        switch (s->wait) {
            case RoutineState::Wait::None:
            case RoutineState::Wait::Frame: due = true; break;
            case RoutineState::Wait::GameTime: due = Time::time >= s->wakeAt; break;
            case RoutineState::Wait::RealTime: due = Time::unscaledTime >= s->wakeAt; break;
        }
        if (!due) continue;
        if (!Object::Resolve(s->owner)) {
            StopState(s);
            continue;
        }
        ResumeState(s);
    }
    // Ended routines leave the list; their states are kept for the next ones.
    size_t w = 0;
    // Kept routines close up in order: if the second of four has ended, the entries at 2 and 3
    // move to 1 and 2 and the list is cut to three.
    for (size_t r = 0; r < routines_.size(); ++r) {
        std::unique_ptr<RoutineState>& s = routines_[r];
        if (s->stopped && !s->running && !s->root)
            spareRoutineStates_.push_back(std::move(s));
        else if (w++ != r)
            routines_[w - 1] = std::move(s);
    }
    routines_.resize(w);
}

InvokeHandle Scene::Invoke(Component* owner, float seconds, std::function<void()> fn) {
    uint64_t id = nextInvokeId_++;
    timedCalls_.push_back({id, owner->handle(), Time::time + seconds, std::move(fn), false});
    return {id};
}

void Scene::CancelInvoke(InvokeHandle h) {
    for (auto& t : timedCalls_)
        if (t.id == h.id) t.cancelled = true;
}

void Scene::CancelInvokesOf(const Component* owner) {
    const Handle oh = owner->handle();
    for (auto& t : timedCalls_)
        if (t.owner == oh) t.cancelled = true;
}

void Scene::RunTimedCalls() {
    // Calls added by a callback are not visited in this pass, so a callback that invokes itself
    // again with no delay runs once a frame and cannot loop here.
    const size_t n = timedCalls_.size();
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        TimedCall& t = timedCalls_[i];
        if (t.cancelled) {
            any = true;
            continue;
        }
        if (Time::time < t.due) continue;
        // The flag also means "done". It is set before the call because t may dangle once the
        // callback has added to the vector.
        t.cancelled = true;
        any = true;
        if (!Object::Resolve(t.owner)) continue;
        auto fn = std::move(t.fn);  // the call may add timed calls and move the vector
        fn();
    }
    if (any) std::erase_if(timedCalls_, [](const TimedCall& t) { return t.cancelled; });
}

// --- the frame -------------------------------------------------------------------------

template <typename F>
void Scene::RunPhase(int phase, F&& f) {
    Phase& ph = phases_[phase];
    const uint8_t bit = static_cast<uint8_t>(1u << phase);
    // Hooks may enable, disable, create or destroy components: the list may grow meanwhile
    // (Enlist keeps the cursor on the entry being called); entries only go after the frame.
    for (ph.cursor = 0; ph.cursor < ph.list.size(); ++ph.cursor) {
        Component* c = ph.list[ph.cursor].c;
        // A component enabled during the frame has not started yet, so it is passed over until
        // RunStarts has called its Start.
        if (c && c->live_ && c->started_ && !(c->skips_ & bit)) f(c);
    }
    ph.cursor = kNotWalking;
}

void Scene::RunStarts() {
    // Components made by another's Start also start this frame.
    for (int round = 0; round < 64 && !pendingStart_.empty(); ++round) {
        // Swapping leaves pendingStart_ free to collect components that become live during these
        // starts; the next round takes them. Whatever is left after the last round waits for the
        // next frame.
        startBatch_.swap(pendingStart_);
        for (size_t i = 0; i < startBatch_.size(); ++i) {
            Component* c = startBatch_[i];
            if (!c) continue;
            c->startQueued_ = false;
            if (c->started_ || !c->live_) continue;  // queued again when next enabled
            c->started_ = true;
            c->Start();
        }
        startBatch_.clear();
    }
}

void Scene::Compact() {
    if (!componentsDirty_) return;
    // The walk is over every component: wait until the holes are a fair part of the list
    // (effects and meteors die most frames). Nothing walks the list in the meantime.
    const size_t holes = components_.size() - liveComponents_;
    // With 1000 live components, at least 250 holes are needed, or kCompactHoles if that is more.
    if (holes < std::max<size_t>(kCompactHoles, liveComponents_ / 4)) return;
    size_t w = 0;
    for (size_t r = 0; r < components_.size(); ++r) {
        if (Component* c = components_[r]) {
            c->sceneIndex_ = static_cast<uint32_t>(w);
            components_[w++] = c;
        }
    }
    components_.resize(w);
    std::erase(pendingStart_, nullptr);
    componentsDirty_ = false;
}

void Scene::Frame(float realDelta) {
    // A negative delta counts as zero, and a long stall as one frame of kMaxDelta.
    const float unscaled = std::clamp(realDelta, 0.f, Time::kMaxDelta);
    Time::unscaledDeltaTime = unscaled;
    Time::deltaTime = unscaled * Time::timeScale;
    Time::time += Time::deltaTime;
    Time::unscaledTime += unscaled;
    ++Time::frameCount;
    // Kept because the fixed steps overwrite Time::deltaTime; it is put back before Update.
    const float frameDelta = Time::deltaTime;

    for (SceneSystem* s : systems_) s->PollInput();
    RunStarts();

    fixedAccumulator_ += frameDelta;
    int steps = 0;
    const double fixed = Time::fixedDeltaTime;
    // With a step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over, so the next such
    // frame runs three. The small tolerance keeps rounding in the sum from putting off a step that
    // is due.
    while (fixedAccumulator_ + 1e-7 >= fixed && steps < 5) {
        Time::inFixedStep = true;
        Time::deltaTime = Time::fixedDeltaTime;
        Time::fixedTime += fixed;
        RunPhase(0, [](Component* c) { c->FixedUpdate(); });
        for (SceneSystem* s : systems_) s->PhysicsStep(Time::fixedDeltaTime);
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    if (steps == 5 && fixedAccumulator_ >= fixed) fixedAccumulator_ = 0;  // drop the backlog
    Time::inFixedStep = false;
    Time::deltaTime = frameDelta;

    RunPhase(1, [](Component* c) { c->Update(); });
    RunRoutines();
    RunTimedCalls();
    RunPhase(2, [](Component* c) { c->LateUpdate(); });
    for (SceneSystem* s : systems_) s->Render();

    if (!delayedDestroys_.empty()) {
        for (auto& d : delayedDestroys_)
            if (Time::time >= d.due) Destroy(d.target.Get());
        // Entries whose target died some other way are dropped as well, without waiting for their
        // time.
        std::erase_if(delayedDestroys_,
                      [](const DelayedDestroy& d) { return !d.target || Time::time >= d.due; });
    }
    // Objects marked during the frame stay in place through LateUpdate and Render and go only
    // here, before the systems' EndFrame.
    ProcessDestroys();
    for (SceneSystem* s : systems_) s->EndFrame();
    Compact();
    // Erasing shifts entries, so this must come after the last phase walk of the frame.
    PrunePhases();
}

}  // namespace vm
