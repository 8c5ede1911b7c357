/*
 * Checks the scene's coroutine routines, delayed calls and fixed steps by stepping frames of 1/60
 * s by hand and comparing counters with values worked out from the frame count. Small components
 * supply the routines: StartRoutine runs one up to its first wait, and Scene::Frame resumes it
 * once the wait is over. Waits run in game time, so the global Time::timeScale stretches them. The
 * event tests need no scene: they add and remove callbacks while Raise is running.
 */
#include <gtest/gtest.h>

#include "platform/core/Event.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

using namespace vm;

namespace {
struct Waiter : Component {
    float wait = 1.f;
    int phase = 0;
    double resumedAt = -1;
    Routine Run() {
        phase = 1;
        co_await Seconds{wait};
        phase = 2;
        resumedAt = Time::time;
    }
    // Never ends by itself, so it shows how often a routine is resumed: one count at the start and
    // one for each frame after. It writes through the pointer, so the counter has to outlive the
    // last resume.
    Routine Frames(int* counter) {
        for (;;) {
            ++*counter;
            co_await NextFrame{};
        }
    }
    // Inner and Outer append decimal digits to the log, so the number shows both what ran and in
    // which order: 1, 12, then after the wait 123 and 1234.
    Routine Inner(int* log) {
        *log = *log * 10 + 2;
        co_await Seconds{0.1f};
        *log = *log * 10 + 3;
    }
    Routine Outer(int* log) {
        *log = 1;
        co_await Inner(log);
        *log = *log * 10 + 4;
    }
};

void Frames(Scene& s, int n) {
    for (int i = 0; i < n; ++i) s.Frame(1.f / 60.f);
}
}  // namespace

class RoutineTimeScale : public ::testing::TestWithParam<float> {};

TEST_P(RoutineTimeScale, SecondsWaitInGameTime) {
    Scene scene;
    Time::timeScale = GetParam();
    auto* w = scene.CreateObject("w")->AddComponent<Waiter>();
    w->StartRoutine(w->Run());
    EXPECT_EQ(w->phase, 1);  // runs at once up to its first wait
    // One second of real frames.
    Frames(scene, 60);
    // Adding 1/60 sixty times may end just short of 1 in floating point, so two more frames are
    // run before the wait must be over. At 0.01 the same sixty frames are only 0.01 s of game
    // time, and at 0 none.
    if (GetParam() == 1.f) {
        Frames(scene, 2);
        EXPECT_EQ(w->phase, 2);
        EXPECT_NEAR(w->resumedAt, 1.0, 1.5 / 60);
    } else {
        EXPECT_EQ(w->phase, 1);
    }
    if (GetParam() == 0.01f) {
        Frames(scene, 6000);  // 100 s of real time = 1 s of game time
        EXPECT_EQ(w->phase, 2);
    }
}
INSTANTIATE_TEST_SUITE_P(Scales, RoutineTimeScale, ::testing::Values(1.f, 0.01f, 0.f));

TEST(Routine, FixedStepsFollowGameTime) {
    Scene scene;
    struct Counter : Component {
        int fixed = 0;
        void FixedUpdate() override { ++fixed; }
    };
    auto* c = scene.CreateObject("c")->AddComponent<Counter>();
    Time::timeScale = 0.01f;
    // 1000 frames are 16.67 s of real time but 0.1667 s of game time, about ten steps of 1/60 s;
    // unscaled it would be about a thousand.
    Frames(scene, 1000);
    EXPECT_NEAR(c->fixed, 10, 1);
}

TEST(Routine, NextFrameAndNesting) {
    Scene scene;
    auto* w = scene.CreateObject("w")->AddComponent<Waiter>();
    int frames = 0;
    w->StartRoutine(w->Frames(&frames));
    EXPECT_EQ(frames, 1);
    Frames(scene, 3);
    EXPECT_EQ(frames, 4);
    int log = 0;
    w->StartRoutine(w->Outer(&log));
    EXPECT_EQ(log, 12);
    Frames(scene, 10);
    EXPECT_EQ(log, 1234);
}

TEST(Routine, StopAllAndDroppedWithComponent) {
    Scene scene;
    auto* w = scene.CreateObject("w")->AddComponent<Waiter>();
    int frames = 0;
    w->StartRoutine(w->Frames(&frames));
    w->StopAllRoutines();
    Frames(scene, 3);
    EXPECT_EQ(frames, 1);

    int frames2 = 0;
    bool invoked = false;
    w->StartRoutine(w->Frames(&frames2));
    // Due after six frames, but the component goes at the end of the first, which drops both the
    // routine and this call.
    w->Invoke(0.1f, [&] { invoked = true; });
    scene.Destroy(&w->gameObject());
    Frames(scene, 20);
    EXPECT_EQ(frames2, 2);  // resumed once in the frame it was destroyed at the end of
    EXPECT_FALSE(invoked);
    EXPECT_EQ(scene.routineCount(), 0u);
}

TEST(Routine, DeactivationStopsRoutinesButNotTimedCalls) {
    Scene scene;
    SceneObject* o = scene.CreateObject("o");
    auto* w = o->AddComponent<Waiter>();
    int frames = 0;
    bool invoked = false;
    w->StartRoutine(w->Frames(&frames));
    w->Invoke(0.05f, [&] { invoked = true; });
    o->SetActive(false);
    Frames(scene, 10);
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(invoked);
}

TEST(Routine, InvokeRunsOnceAfterDelay) {
    Scene scene;
    auto* w = scene.CreateObject("w")->AddComponent<Waiter>();
    int calls = 0;
    w->Invoke(0.5f, [&] { ++calls; });
    auto h = w->Invoke(0.5f, [&] { calls += 100; });
    w->CancelInvoke(h);
    // 29 frames are 0.483 s, just short of the delay; 31 are 0.517 s, past it.
    Frames(scene, 29);
    EXPECT_EQ(calls, 0);
    Frames(scene, 2);
    EXPECT_EQ(calls, 1);
    Frames(scene, 60);
    EXPECT_EQ(calls, 1);
}

namespace {
// Counts frames in its own locals; a frame shared by two live routines would mix them up.
struct Counter : Component {
    Routine Count(int frames, int* out) {
        int seen[4] = {0, 0, 0, 0};
        for (int i = 0; i < frames; ++i) {
            ++seen[i % 4];
            co_await NextFrame{};
        }
        *out = seen[0] + seen[1] + seen[2] + seen[3];
    }
};
}  // namespace

// Routine frames are recycled: routines started while others of the same size run, end and
// are started again, each keep their own state, nested ones too.
TEST(Routine, RecycledFramesKeepEachRoutinesState) {
    Scene scene;
    auto* c = scene.CreateObject("c")->AddComponent<Counter>();
    auto* w = scene.CreateObject("w")->AddComponent<Waiter>();
    constexpr int kRoutines = 24;
    int results[kRoutines];
    int nested[kRoutines];
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kRoutines; ++i) {
            results[i] = nested[i] = -1;
            // Lengths run from 1 to 13 frames, for example 1 + (2 * 7 + 1) % 13 = 3 for i = 2 in
            // round 1, so routines end at different times. Thirty frames cover the longest and the
            // 0.1 s of Outer.
            c->StartRoutine(c->Count(1 + (i * 7 + round) % 13, &results[i]));
            w->StartRoutine(w->Outer(&nested[i]));
        }
        Frames(scene, 30);
        for (int i = 0; i < kRoutines; ++i) {
            EXPECT_EQ(results[i], 1 + (i * 7 + round) % 13) << round << " " << i;
            EXPECT_EQ(nested[i], 1234) << round << " " << i;
        }
        EXPECT_EQ(scene.routineCount(), 0u);
    }
}

TEST(Event, OrderAddedAndSelfRemovalDuringRaise) {
    Event<int> e;
    std::vector<std::string> calls;
    EventToken self = 0;
    e.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    self = e.Add([&](int v) {
        calls.push_back("b" + std::to_string(v));
        // The callback goes on using its captures after this, so the event must not free it before
        // the call returns. The one added next waits for the following Raise.
        e.Remove(self);
        e.Add([&](int w) { calls.push_back("late" + std::to_string(w)); });
    });
    EventToken c = e.Add([&](int v) { calls.push_back("c" + std::to_string(v)); });
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1"}));
    calls.clear();
    e.Remove(c);
    e.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "late2"}));
    EXPECT_TRUE(e.HasListeners());
    e.Clear();
    EXPECT_FALSE(e.HasListeners());
}

TEST(Event, RemovingALaterCallbackDuringRaiseSkipsIt) {
    Event<> e;
    int hits = 0;
    EventToken second = 0;
    e.Add([&] { e.Remove(second); });
    second = e.Add([&] { ++hits; });
    e.Raise();
    EXPECT_EQ(hits, 0);
}
