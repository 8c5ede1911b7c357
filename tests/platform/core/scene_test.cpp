/*
 * Checks the life of scene objects by logging hook calls and comparing the log with the expected
 * order. Probe components write a line for each hook through Note into the log that the current
 * ScopedLog has installed in a global pointer. The tests create, switch, destroy or instantiate
 * objects, run frames of 1/60 s by hand and read the log, clearing it first when only the later
 * calls matter. Others look at references, templates and world angles directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"

using namespace vm;

namespace {
// Null while no ScopedLog lives; Note then drops the line, so probes also work in a test without a
// log.
std::vector<std::string>* g_log = nullptr;
void Note(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

struct Probe : Component {
    std::string id;
    explicit Probe(std::string i = "p") : id(std::move(i)) {}
    void Awake() override { Note(id + ".Awake"); }
    void OnEnable() override { Note(id + ".OnEnable"); }
    void Start() override { Note(id + ".Start"); }
    void FixedUpdate() override { Note(id + ".FixedUpdate"); }
    void Update() override { Note(id + ".Update"); }
    void LateUpdate() override { Note(id + ".LateUpdate"); }
    void OnDisable() override { Note(id + ".OnDisable"); }
    void OnDestroy() override { Note(id + ".OnDestroy"); }
};

// Creates another object from its Start, and one from its first Update.
struct Spawner : Component {
    bool spawnedInUpdate = false;
    void Start() override {
        scene().CreateObject("fromStart")->AddComponent<Probe>("s");
    }
    void Update() override {
        if (spawnedInUpdate) return;
        spawnedInUpdate = true;
        scene().CreateObject("fromUpdate")->AddComponent<Probe>("u");
    }
};

// Installs the address of its own lines, so it must not be copied or moved, and two at once would
// displace each other. Tests declare it before the Scene: locals are destroyed in reverse order,
// so hooks run while the scene is torn down still find a live vector.
struct ScopedLog {
    std::vector<std::string> lines;
    ScopedLog() { g_log = &lines; }
    ~ScopedLog() { g_log = nullptr; }
    size_t Count(const std::string& s) const { return std::count(lines.begin(), lines.end(), s); }
    // The -1 for a missing line is below every real index, so a less-than check also fails when
    // the line on its right is missing.
    long IndexOf(const std::string& s) const {
        auto it = std::find(lines.begin(), lines.end(), s);
        return it == lines.end() ? -1 : it - lines.begin();
    }
};
}  // namespace

TEST(Scene, FrameOrderAndStartBeforeFirstUpdate) {
    ScopedLog log;
    Scene scene;
    // Awake and OnEnable run inside AddComponent, before any frame; Start is held back for the
    // first frame.
    scene.CreateObject("a")->AddComponent<Probe>("a");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    log.lines.clear();
    scene.Frame(1.f / 60.f);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update",
                                                   "a.LateUpdate"}));
}

TEST(Scene, ObjectsMadeDuringAFrameStartBeforeTheirFirstUpdate) {
    ScopedLog log;
    Scene scene;
    scene.CreateObject("spawner")->AddComponent<Spawner>();
    scene.Frame(1.f / 60.f);
    // Made by another component's Start: starts in the same frame, before any Update.
    EXPECT_GE(log.IndexOf("s.Start"), 0);
    EXPECT_LT(log.IndexOf("s.Start"), log.IndexOf("s.Update"));
    // Made during Update: no Update that frame, Start first thing next frame.
    EXPECT_EQ(log.Count("u.Update"), 0u);
    EXPECT_EQ(log.Count("u.Start"), 0u);
    scene.Frame(1.f / 60.f);
    EXPECT_EQ(log.Count("u.Start"), 1u);
    EXPECT_LT(log.IndexOf("u.Start"), log.IndexOf("u.Update"));
}

TEST(Scene, DestroyTakesEffectAtEndOfFrame) {
    ScopedLog log;
    Scene scene;
    SceneObject* obj = scene.CreateObject("victim");
    Probe* p = obj->AddComponent<Probe>("v");
    Ref<SceneObject> objRef(obj);
    Ref<Probe> compRef(p);
    scene.Frame(1.f / 60.f);
    scene.Destroy(obj);
    EXPECT_TRUE(objRef);  // still there until the frame ends
    log.lines.clear();
    scene.Frame(1.f / 60.f);
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(log.Count("v.Update"), 1u);
    EXPECT_LT(log.IndexOf("v.OnDisable"), log.IndexOf("v.OnDestroy"));
    EXPECT_EQ(scene.objectCount(), 0u);
}

TEST(Scene, DelayedDestroyWaitsForGameTime) {
    Scene scene;
    Ref<SceneObject> r(scene.CreateObject("later"));
    scene.Destroy(r.Get(), 0.5f);
    // 29 frames are 0.483 s, before the 0.5 s are up; two more make 0.517 s, with one frame to
    // spare for rounding.
    for (int i = 0; i < 29; ++i) scene.Frame(1.f / 60.f);
    EXPECT_TRUE(r);
    scene.Frame(1.f / 60.f);
    scene.Frame(1.f / 60.f);
    EXPECT_FALSE(r);
}

TEST(Scene, SetActiveRunsHooksOnWholeSubtreeOnce) {
    ScopedLog log;
    Scene scene;
    SceneObject* root = scene.CreateObject("root");
    SceneObject* child = scene.CreateObject("child", root);
    SceneObject* grandchild = scene.CreateObject("grandchild", child);
    root->AddComponent<Probe>("r");
    child->AddComponent<Probe>("c");
    grandchild->AddComponent<Probe>("g");
    SceneObject* hidden = scene.CreateObject("hidden", root);
    hidden->SetActive(false);
    hidden->AddComponent<Probe>("h");  // inactive: no Awake yet
    EXPECT_EQ(log.Count("h.Awake"), 0u);
    scene.Frame(1.f / 60.f);
    log.lines.clear();

    // The second call changes nothing, so each hook below is counted once. The hidden child was
    // already off and never enabled, so it gets no OnDisable.
    root->SetActive(false);
    root->SetActive(false);
    for (auto id : {"r", "c", "g"}) EXPECT_EQ(log.Count(std::string(id) + ".OnDisable"), 1u);
    EXPECT_EQ(log.Count("h.OnDisable"), 0u);
    EXPECT_FALSE(grandchild->activeInHierarchy());
    scene.Frame(1.f / 60.f);
    EXPECT_EQ(log.Count("g.Update"), 0u);

    // Switching the root back on wakes only those whose own flag is on; hidden was switched off
    // itself and stays asleep until its own SetActive, which gives it its first Awake.
    root->SetActive(true);
    for (auto id : {"r", "c", "g"}) EXPECT_EQ(log.Count(std::string(id) + ".OnEnable"), 1u);
    EXPECT_EQ(log.Count("h.OnEnable"), 0u);
    EXPECT_EQ(log.Count("r.Awake"), 0u);  // Awake ran once, before the log was cleared
    hidden->SetActive(true);
    EXPECT_EQ(log.Count("h.Awake"), 1u);
}

TEST(Scene, TemplatesHoldHooksUntilBuilt) {
    ScopedLog log;
    Scene scene;
    struct Configured : Component {
        int value = 0;
        int seenInAwake = -1;
        void Awake() override { seenInAwake = value; }
    };
    // The hooks wait until the object is built, so Awake sees 7; if Awake ran inside AddComponent,
    // as it does for a plain object, it would see 0.
    Template t{"Thing", [](SceneObject& o) {
                   o.SetTag("Obstacle");
                   o.AddComponent<Configured>()->value = 7;
                   o.scene().CreateObject("Progress", &o);
                   o.scene().CreateObject("Current", o.Find("Progress"));
               }};
    SceneObject* a = scene.Instantiate(t, {3, 4, 0}, Quat::FromZ(90));
    EXPECT_EQ(a->GetComponent<Configured>()->seenInAwake, 7);
    EXPECT_EQ(a->name(), "Thing(Clone)");
    EXPECT_TRUE(a->CompareTag("Obstacle"));
    // Find follows a path of names split by slashes, starting below the object, and gives null
    // when a part is missing. FindDeep takes the bare name and looks below the direct children
    // too.
    EXPECT_NE(a->Find("Progress/Current"), nullptr);
    EXPECT_EQ(a->Find("Progress/Missing"), nullptr);
    EXPECT_NE(a->FindDeep("Current"), nullptr);
    EXPECT_FLOAT_EQ(a->transform().position().x, 3);
    EXPECT_NEAR(a->transform().eulerAngles().z, 90, 1e-3);
    SceneObject* parent = scene.CreateObject("parent");
    parent->transform().SetPosition({10, 0, 0});
    // The position given is in world space: under a parent at x = 10, world 12 becomes local 2.
    SceneObject* b = scene.Instantiate(t, {12, 1, 0}, {}, parent);
    EXPECT_NEAR(b->transform().localPosition().x, 2, 1e-5);
}

TEST(Transform, EulerZIsInZeroTo360) {
    Scene scene;
    SceneObject* o = scene.CreateObject("o");
    for (float deg : {-90.f, -1.f, 0.f, 45.f, 359.f, 360.f, 720.f + 30.f}) {
        o->transform().SetRotation(Quat::FromZ(deg));
        float z = o->transform().eulerAngles().z;
        EXPECT_GE(z, 0.f);
        EXPECT_LT(z, 360.f);
        // fmod keeps the sign of its first argument, hence the second round: -90 stays -90, plus
        // 360 is 270, and 750 becomes 30, then 390, then 30.
        float expect = std::fmod(std::fmod(deg, 360.f) + 360.f, 360.f);
        float diff = std::fabs(z - expect);
        // Near a full turn rounding may give 359.999 where 0 is expected, so a difference close to
        // 360 counts as equal.
        EXPECT_TRUE(diff < 1e-2f || std::fabs(diff - 360.f) < 1e-2f) << deg << " -> " << z;
    }
    SceneObject* parent = scene.CreateObject("parent");
    parent->transform().SetRotation(Quat::FromZ(90));
    parent->transform().SetPosition({1, 0, 0});
    o->transform().SetParent(&parent->transform(), false);
    // The parent's quarter turn takes the local (1, 0) to (0, 1), and its position adds (1, 0),
    // giving (1, 1); the angles add up to 90 + 10 = 100.
    o->transform().SetLocalPosition({1, 0, 0});
    o->transform().SetLocalRotation(Quat::FromZ(10));
    EXPECT_NEAR(o->transform().position().x, 1, 1e-5);
    EXPECT_NEAR(o->transform().position().y, 1, 1e-5);
    EXPECT_NEAR(o->transform().eulerAngles().z, 100, 1e-3);
}

TEST(Scene, RefsSurviveSlotReuse) {
    Scene scene;
    Ref<SceneObject> first(scene.CreateObject("a"));
    // Gone at once rather than at the end of a frame, so the next object may take its slot. The
    // old reference must stay false even when the new object has the same address.
    scene.DestroyImmediate(first.Get());
    SceneObject* second = scene.CreateObject("b");  // likely reuses the slot
    EXPECT_FALSE(first);
    EXPECT_EQ(Ref<SceneObject>(second).Get(), second);
}

TEST(Scene, SecondStartNotRunOnReenable) {
    ScopedLog log;
    Scene scene;
    SceneObject* o = scene.CreateObject("o");
    o->AddComponent<Probe>("p");
    scene.Frame(1.f / 60.f);
    o->SetActive(false);
    o->SetActive(true);
    scene.Frame(1.f / 60.f);
    EXPECT_EQ(log.Count("p.Start"), 1u);
}

TEST(Scene, ACopyThatDestroysItselfInAwakeNeverRuns) {
    ScopedLog log;
    Scene scene;
    struct SelfRemoving : Probe {
        SelfRemoving() : Probe("x") {}
        void Awake() override {
            Probe::Awake();
            scene().Destroy(&gameObject());
        }
    };
    scene.CreateObject("copy")->AddComponent<SelfRemoving>();
    scene.Frame(1.f / 60.f);
    // It was never enabled, so there is no OnDisable before OnDestroy, and no Start or Update
    // either.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"x.Awake", "x.OnDestroy"}));
    EXPECT_EQ(scene.objectCount(), 0u);
}

namespace {
// In its Update, switches other objects on or off, or destroys them at once.
struct Switcher : Component {
    std::string id;
    std::vector<SceneObject*> turnOn, turnOff, destroyNow;
    explicit Switcher(std::string i) : id(std::move(i)) {}
    void Update() override {
        Note(id + ".Update");
        for (SceneObject* o : turnOn) o->SetActive(true);
        for (SceneObject* o : turnOff) o->SetActive(false);
        for (SceneObject* o : destroyNow) scene().DestroyImmediate(o);
        // The lists work once: a pointer in destroyNow is dead by now and must not be used again
        // in the next frame.
        turnOn.clear();
        turnOff.clear();
        destroyNow.clear();
    }
};

// Only Update of the probes, in the order they ran.
std::vector<std::string> Updates(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    // The dot matters: FixedUpdate and LateUpdate end in Update too, but not in .Update.
    for (const auto& l : lines)
        if (l.ends_with(".Update")) out.push_back(l);
    return out;
}
}  // namespace

// Pooled objects are parked and woken all the time: whatever the history, the per-frame
// hooks run in the order the components were made.
TEST(Scene, PerFrameHooksKeepCreationOrderAcrossReactivation) {
    ScopedLog log;
    Scene scene;
    std::vector<SceneObject*> objs;
    for (const char* id : {"a", "b", "c", "d"}) {
        objs.push_back(scene.CreateObject(id));
        objs.back()->AddComponent<Probe>(id);
    }
    scene.Frame(1.f / 60.f);
    // If waking simply put a component at the end of a list, the parking and waking below would
    // leave d, a, c, b instead of the creation order.
    objs[2]->SetActive(false);
    objs[0]->SetActive(false);
    scene.Frame(1.f / 60.f);
    objs[0]->SetActive(true);
    objs[2]->SetActive(true);
    objs[1]->SetActive(false);  // off and on again within one frame
    objs[1]->SetActive(true);
    log.lines.clear();
    scene.Frame(1.f / 60.f);
    EXPECT_EQ(Updates(log.lines),
              (std::vector<std::string>{"a.Update", "b.Update", "c.Update", "d.Update"}));
    for (const char* hook : {".FixedUpdate", ".LateUpdate"}) {
        std::vector<std::string> got;
        for (const auto& l : log.lines)
            if (l.ends_with(hook)) got.push_back(l.substr(0, 1));
        EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "d"})) << hook;
    }
}

// What a component does to others during a phase takes effect at once: one switched on
// after the caller's place runs in the same phase, one before it waits for the next frame;
// one switched off or destroyed before its turn does not run.
TEST(Scene, ComponentsSwitchedDuringAPhase) {
    struct Case {
        const char* name;
        int target;  // index among the objects a, s (the switcher), c
        enum { On, Off, DestroyNow } what;
        bool targetRunsThisFrame;
    };
    const Case cases[] = {
        {"switched on, made after the switcher", 2, Case::On, true},
        {"switched on, made before the switcher", 0, Case::On, false},
        {"switched off, made after the switcher", 2, Case::Off, false},
        {"destroyed at once, made after the switcher", 2, Case::DestroyNow, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScopedLog log;
        Scene scene;
        SceneObject* a = scene.CreateObject("a");
        a->AddComponent<Probe>("a");
        SceneObject* s = scene.CreateObject("s");
        auto* sw = s->AddComponent<Switcher>("s");
        SceneObject* c = scene.CreateObject("c");
        c->AddComponent<Probe>("c");
        SceneObject* objs[] = {a, s, c};
        SceneObject* target = objs[k.target];
        const std::string id = k.target == 0 ? "a" : "c";
        scene.Frame(1.f / 60.f);  // everything has started
        // The target has already started and then spends a whole frame off, so what is tested is a
        // return to the running phase and not a first Start.
        if (k.what == Case::On) target->SetActive(false);
        scene.Frame(1.f / 60.f);
        switch (k.what) {
            case Case::On:
                sw->turnOn.push_back(target);
                break;
            case Case::Off:
                sw->turnOff.push_back(target);
                break;
            case Case::DestroyNow:
                sw->destroyNow.push_back(target);
                break;
        }
        // The queues act in the next frame: s runs second, so c, third in line, still gets its
        // turn when switched on, while a's place is already past.
        log.lines.clear();
        scene.Frame(1.f / 60.f);
        EXPECT_EQ(log.Count(id + ".Update"), k.targetRunsThisFrame ? 1u : 0u);
        EXPECT_EQ(log.Count("s.Update"), 1u);
        log.lines.clear();
        scene.Frame(1.f / 60.f);
        // A frame later a switched-on target runs wherever it stands; a switched-off or destroyed
        // one still does not.
        EXPECT_EQ(log.Count(id + ".Update"), k.what == Case::On ? 1u : 0u);
    }
}

// A hook that only the base class has is never called; one that an intermediate class
// overrides is.
TEST(Scene, OnlyOverriddenPerFrameHooksRun) {
    struct OnlyLate : Component {
        int late = 0;
        void LateUpdate() override { ++late; }
    };
    struct Derived : OnlyLate {};
    // Calling the base Update tells the scene that the component needs no Update, so it is called
    // in the first frame and then no more. An override with work to do each frame must therefore
    // not call it.
    struct CallsBase : Component {
        int updates = 0;
        void Update() override {
            ++updates;
            Component::Update();  // the default: this component has nothing to do here
        }
    };
    Scene scene;
    auto* d = scene.CreateObject("d")->AddComponent<Derived>();
    auto* b = scene.CreateObject("b")->AddComponent<CallsBase>();
    for (int i = 0; i < 3; ++i) scene.Frame(1.f / 60.f);
    EXPECT_EQ(d->late, 3);
    EXPECT_EQ(b->updates, 1);  // the default noted that it ran
}
