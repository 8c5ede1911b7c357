// Engine core costs: Update dispatch, routine resumption, events, Ref dereference, and
// heap allocations in a steady-state frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "platform/core/Event.h"
#include "platform/core/Scene.h"

using namespace vm;

namespace {
// Measures the core by giving it almost nothing to do: Ticker and Sleeper just bump a counter, so
// the time is that of the scene reaching them. The frame benchmarks fill a Scene, step it untimed
// first so that first-frame work stays out of the figure, then time whole frames at a fixed 1/60
// s. The event and Ref benchmarks step no frame and time a single Raise or Get per iteration.
struct Ticker : Component {
    int ticks = 0;
    void Update() override { ++ticks; }
};

struct Sleeper : Component {
    long resumes = 0;
    // Never returns: each resumption adds one and suspends again at NextFrame, so the number of
    // live routines stays constant however many frames are run.
    Routine Loop() {
        for (;;) {
            ++resumes;
            co_await NextFrame{};
        }
    }
};

constexpr int kObjects = 10000;

void BM_UpdateDispatchPerComponent(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < kObjects; ++i) scene.CreateObject("o")->AddComponent<Ticker>();
    scene.Frame(1.f / 60.f);
    for (auto _ : state) scene.Frame(1.f / 60.f);
    // A frame with nothing else but Update/FixedUpdate/LateUpdate dispatch.
    state.SetItemsProcessed(state.iterations() * kObjects);
    // kIsRate divides the count by the elapsed time and kInvert turns that over, giving seconds
    // per component and frame. For example, 100 frames of 10,000 components in 0.02 s give 2e-8,
    // which is 20 ns.
    state.counters["ns_per_component_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kObjects,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatchPerComponent)->Unit(benchmark::kMicrosecond);

// A frame of a scene like the game's: thousands of components, most of them parked in
// pools or without per-frame hooks, a few dozen that update. The cost of the frame is that
// of the few.
struct Inert : Component {};
void BM_FrameWithParkedComponents(benchmark::State& state) {
    Scene scene;
    const int parked = static_cast<int>(state.range(0));
    // Each parked object pairs a component that overrides Update with one that overrides nothing,
    // so 3000 objects add 6000 components, none of which should cost a frame anything.
    for (int i = 0; i < parked; ++i) {
        SceneObject* o = scene.CreateObject("parked");
        o->AddComponent<Ticker>();
        o->AddComponent<Inert>();
        o->SetActive(false);
    }
    std::vector<Ticker*> live;
    for (int i = 0; i < 60; ++i) live.push_back(scene.CreateObject("live")->AddComponent<Ticker>());
    scene.Frame(1.f / 60.f);
    for (auto _ : state) scene.Frame(1.f / 60.f);
    benchmark::DoNotOptimize(live.back()->ticks);
}
// Arg(0) is the baseline with just the 60 live tickers; what the 3000 run takes beyond it is the
// price of the parked objects.
BENCHMARK(BM_FrameWithParkedComponents)->Arg(0)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_RoutineResume(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < kObjects; ++i) {
        auto* s = scene.CreateObject("r")->AddComponent<Sleeper>();
        s->StartRoutine(s->Loop());
    }
    scene.Frame(1.f / 60.f);
    for (auto _ : state) scene.Frame(1.f / 60.f);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);

void BM_EventRaiseFourListeners(benchmark::State& state) {
    Event<int> e;
    int sum = 0;
    // The listeners share one sum, so each Raise(1) adds 4 to it, and DoNotOptimize keeps that
    // result in use.
    for (int i = 0; i < 4; ++i) e.Add([&sum](int v) { sum += v; });
    for (auto _ : state) {
        e.Raise(1);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EventRaiseFourListeners);

void BM_RefDereference(benchmark::State& state) {
    Scene scene;
    std::vector<Ref<Ticker>> refs;
    for (int i = 0; i < kObjects; ++i)
        refs.emplace_back(scene.CreateObject("o")->AddComponent<Ticker>());
    size_t i = 0;
    for (auto _ : state) {
        Ticker* t = refs[i].Get();
        benchmark::DoNotOptimize(t);
        // Walks through all the refs in turn instead of reading one over and over, so the figure
        // includes the memory access pattern of 10,000 targets, and also this modulo.
        i = (i + 1) % refs.size();
    }
}
BENCHMARK(BM_RefDereference);

// Allocations in a steady-state frame: 10,000 updating components and 1,000 routines.
void BM_SteadyFrameAllocations(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < kObjects; ++i) scene.CreateObject("o")->AddComponent<Ticker>();
    for (int i = 0; i < 1000; ++i) {
        auto* s = scene.CreateObject("r")->AddComponent<Sleeper>();
        s->StartRoutine(s->Loop());
    }
    // Ten frames let buffers that grow on first use reach their size before the count starts.
    for (int i = 0; i < 10; ++i) scene.Frame(1.f / 60.f);
    long before = bench::Allocations();
    long frames = 0;
    for (auto _ : state) {
        scene.Frame(1.f / 60.f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_SteadyFrameAllocations)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
