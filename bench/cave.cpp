// The cave builder's costs on the shipped tuning (assets/difficulty.json, cave.json) and
// the real object templates, each a whole headless frame with physics: a frame that
// recycles one segment (two meshes, two face and two rim strips, two edge colliders updated),
// a frame that recycles nothing, a recycling frame that also places an aura ring and an
// object from the pools; and one midline step. Heap allocations (operator new) are counted
// per iteration after warm-up.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "cave/PathCreator.h"
#include "cave/PathProgression.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics2D.h"
#include "scene/Builders.h"
#include "scene/SceneContext.h"

using namespace vm;

namespace {

constexpr float kDt = 1.f / 60.f;

struct CaveBench {
    Scene scene;
    PathCreator* cave = nullptr;
    SceneObject* rocket = nullptr;
    explicit CaveBench(bool physics = true) {
        Log::minLevel = 2;  // the row log line and missing-template notes are not measured
        Random::Seed(11);
        if (physics) scene.EmplaceSystem<PhysicsWorld>(scene);
        SceneContext& ctx = *scene.EmplaceSystem<SceneContext>();
        BuildObjects(scene, ctx);
        BuildCave(scene, ctx);
        cave = PathCreator::Instance.Get();
        rocket = scene.CreateObject("rocket");
        cave->rocketStandIn = rocket;
        scene.Frame(kDt);
    }
    // Puts the rocket just past the recycling point, so the next frame recycles once.
    void ArmRecycle() {
        rocket->transform().SetPosition({cave->pathPointCollection.front().x + 100.5f, 0, 0});
    }
};

void Report(benchmark::State& state, long allocations) {
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(allocations) / double(state.iterations()));
}

void BM_FrameRecyclingOneSegment(benchmark::State& state) {
    CaveBench b(state.range(1) != 0);
    // Only geometry: no objects, so the figure is the treadmill's own.
    PathProgression::Instance->parameters.parameters.assign(1, {0.f, 1, 0, 0, 0});
    b.cave->resolution = static_cast<int32_t>(state.range(0));
    b.rocket->transform().SetPosition({0, 0, 0});
    b.cave->ResetPath();
    for (int i = 0; i < 200; ++i) {
        b.ArmRecycle();
        b.scene.Frame(kDt);
    }
    const long before = bench::Allocations();
    for (auto _ : state) {
        b.ArmRecycle();
        b.scene.Frame(kDt);
    }
    Report(state, bench::Allocations() - before);
}
// Arguments: the curve resolution (samples per segment; the shipped value is 8), and
// whether a physics world exists (0 shows the cave builder's own share of the frame,
// without the Box2D chain rebuilds).
BENCHMARK(BM_FrameRecyclingOneSegment)
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_FrameWithoutRecycling(benchmark::State& state) {
    CaveBench b;
    for (int i = 0; i < 100; ++i) b.scene.Frame(kDt);
    const long before = bench::Allocations();
    for (auto _ : state) b.scene.Frame(kDt);
    Report(state, bench::Allocations() - before);
}
BENCHMARK(BM_FrameWithoutRecycling)->Unit(benchmark::kMicrosecond);

void BM_SegmentWithRingAndObject(benchmark::State& state) {
    CaveBench b;
    PathProgression::Instance->parameters.parameters.assign(1, {1.f, 1, 1, 1, 0});
    PathProgression::Instance->Initialize();
    for (int i = 0; i < 200; ++i) {
        b.ArmRecycle();
        b.scene.Frame(kDt);
    }
    PathCreator& c = *b.cave;
    const long before = bench::Allocations();
    for (auto _ : state) {
        // A recycling frame whose new segment gets an object (density 1 in a `none` cave),
        // with a ring forced at the far end as well.
        c.caveType = CaveType::none;
        c.AddingAura();
        b.ArmRecycle();
        b.scene.Frame(kDt);
    }
    Report(state, bench::Allocations() - before);
}
BENCHMARK(BM_SegmentWithRingAndObject)->Unit(benchmark::kMicrosecond);

void BM_GetCaveHeight(benchmark::State& state) {
    CaveBench b;
    Time::deltaTime = kDt;
    float sum = 0;
    for (auto _ : state) benchmark::DoNotOptimize(sum += b.cave->GetCaveHeight());
}
BENCHMARK(BM_GetCaveHeight);

}  // namespace

BENCHMARK_MAIN();
