// Per-frame cost of the head-up display and the floating labels: a steady frame with a
// burst of labels on screen, and the allocations of such frames after warm-up.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "scene/Builders.h"
#include "scene/SceneContext.h"
#include "scoring/InGameUIController.h"
#include "scoring/ScoreController.h"

namespace vm {
namespace {

struct ScoringScene {
    Scene scene;
    ScoringScene() {
        Time::Reset();
        ScoreText::ResetHold();
        BuildScoring(scene, *scene.EmplaceSystem<SceneContext>());
        scene.Frame(1.f / 60.f);
    }
};

// One frame with four labels fading and the distance redrawn every frame.
void BM_HudFrameWithLabels(benchmark::State& state) {
    ScoringScene s;
    auto* score = ScoreController::Instance.Get();
    float x = 0;
    for (auto _ : state) {
        if (score->textQueue->texts.empty()) {
            score->AuraUpdate(1);
            score->MissileUpdate();
            score->RockUpdate();
            score->NearDeathUpdate(1);
        }
        x += 4.f;
        score->DistanceUpdate(x);
        s.scene.Frame(1.f / 60.f);
    }
}
BENCHMARK(BM_HudFrameWithLabels)->Unit(benchmark::kMicrosecond);

// Heap allocations per frame while the labels hold and the display redraws.
void BM_HudSteadyFrameAllocations(benchmark::State& state) {
    ScoringScene s;
    auto* score = ScoreController::Instance.Get();
    score->AuraUpdate(1);
    score->MissileUpdate();
    float x = 100000.f;
    for (int i = 0; i < 30; ++i) {  // warm-up: buffers grow to their size
        x += 4.f;
        score->DistanceUpdate(x);
        s.scene.Frame(1.f / 60.f);
    }
    long frames = 0;
    const long before = bench::Allocations();
    for (auto _ : state) {
        x += 4.f;
        score->DistanceUpdate(x);
        s.scene.Frame(1.f / 60.f);
        ++frames;
        if (ScoreText::currentTime > 2.5f) ScoreText::holdTime = ScoreText::currentTime + 2.f;
    }
    state.counters["allocsPerFrame"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_HudSteadyFrameAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vm

BENCHMARK_MAIN();
