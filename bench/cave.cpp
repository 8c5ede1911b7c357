// The cave builder's costs on the shipped tuning (assets/difficulty.json, cave.json) and
// the real object templates, each a whole headless frame with physics: a frame that
// recycles one segment (two meshes, two face and two rim strips, two edge colliders updated),
// a frame that recycles nothing, a recycling frame that also places an aura ring and an
// object from the pools; and one midline step. Heap allocations (operator new) are counted
// per iteration after warm-up. The floor of a recycle: bare Box2D replacing one segment's
// edges of both walls (both ways) in a world holding the cave's chains.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <vector>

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

// A recycling frame and the two frames after it, timed apart (the shipped resolution,
// physics on): part of a recycle's Box2D work waits for the next frame's step and its
// meshes for the frame after that, so the three show how the work is spread; their sum
// less two steady frames is a recycle's whole cost.
void BM_RecycleThenNextFrame(benchmark::State& state) {
    CaveBench b;
    PathProgression::Instance->parameters.parameters.assign(1, {0.f, 1, 0, 0, 0});
    b.rocket->transform().SetPosition({0, 0, 0});
    b.cave->ResetPath();
    for (int i = 0; i < 200; ++i) {
        b.ArmRecycle();
        for (int f = 0; f < 3; ++f) b.scene.Frame(kDt);
    }
    using Clock = std::chrono::steady_clock;
    double us[3] = {0, 0, 0};
    for (auto _ : state) {
        b.ArmRecycle();
        for (double& u : us) {
            const auto t0 = Clock::now();
            b.scene.Frame(kDt);
            u += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["recycle_frame_us"] = us[0] / n;
    state.counters["next_frame_us"] = us[1] / n;
    state.counters["third_frame_us"] = us[2] / n;
}
BENCHMARK(BM_RecycleThenNextFrame)->Unit(benchmark::kMicrosecond);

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

// The cave's two walls as bare Box2D chains, laid out as the treadmill keeps them: per
// segment a chain of its 8 samples and a chain joining it to the next segment, each with a
// reversed twin (chains block one side only). Each iteration destroys the oldest segment's
// four fixtures per wall, makes four new ones past the far end and steps: what a recycle
// must ask of Box2D's broad phase, by its public calls. (The engine's chains block from
// both sides on their own, with one proxy per edge, so a recycle asks half of that.)
void BM_Box2DSegmentSwap(benchmark::State& state) {
    constexpr int kSegments = 25, kSamples = 8;
    constexpr float kAlongX = 10;
    b2World world(b2Vec2(0, 0));
    struct Wall {
        b2Body* body;
        float y;
        std::deque<b2Fixture*> fixtures;  // four per segment, oldest first
    };
    Wall walls[2];
    for (int w = 0; w < 2; ++w) {
        b2BodyDef def;
        walls[w].body = world.CreateBody(&def);
        walls[w].y = w == 0 ? -7.5f : 42.5f;
    }
    auto sample = [](float x, float y) {
        return b2Vec2(x, y + 0.5f * std::sin(x * 1.7f) + 2.f * std::sin(x * 0.05f));
    };
    auto chain = [](b2Body* body, std::vector<b2Vec2>& pts, b2Vec2 prev, b2Vec2 next) {
        b2ChainShape shape;
        shape.CreateChain(pts.data(), static_cast<int32>(pts.size()), prev, next);
        b2FixtureDef def;
        def.shape = &shape;
        return body->CreateFixture(&def);
    };
    std::vector<b2Vec2> pts;
    auto addSegment = [&](Wall& wall, int segment) {
        const float x0 = static_cast<float>(segment) * kAlongX;
        const float step = kAlongX / kSamples;
        auto at = [&](int k) { return sample(x0 + step * static_cast<float>(k), wall.y); };
        for (int twin = 0; twin < 2; ++twin) {
            pts.clear();
            for (int k = 0; k < kSamples; ++k) pts.push_back(at(k));
            if (twin) std::reverse(pts.begin(), pts.end());
            const b2Vec2 before = at(-1), after = at(kSamples);
            wall.fixtures.push_back(twin ? chain(wall.body, pts, after, before)
                                         : chain(wall.body, pts, before, after));
        }
        for (int twin = 0; twin < 2; ++twin) {  // the edge on to the next segment
            pts.assign({at(kSamples - 1), at(kSamples)});
            if (twin) std::reverse(pts.begin(), pts.end());
            const b2Vec2 before = at(kSamples - 2), after = at(kSamples + 1);
            wall.fixtures.push_back(twin ? chain(wall.body, pts, after, before)
                                         : chain(wall.body, pts, before, after));
        }
    };
    int next = 0;
    for (; next < kSegments; ++next)
        for (Wall& w : walls) addSegment(w, next);
    world.Step(1.f / 60.f, 8, 3);
    for (auto _ : state) {
        for (Wall& w : walls) {
            for (int i = 0; i < 4; ++i) {
                w.body->DestroyFixture(w.fixtures.front());
                w.fixtures.pop_front();
            }
            addSegment(w, next);
        }
        ++next;
        // The step pairs the new proxies, as the step of the cave benchmarks' next frame does.
        world.Step(1.f / 60.f, 8, 3);
    }
    state.counters["proxies"] = static_cast<double>(world.GetProxyCount());
}
BENCHMARK(BM_Box2DSegmentSwap)->Unit(benchmark::kMicrosecond);

void BM_GetCaveHeight(benchmark::State& state) {
    CaveBench b;
    Time::deltaTime = kDt;
    float sum = 0;
    for (auto _ : state) benchmark::DoNotOptimize(sum += b.cave->GetCaveHeight());
}
BENCHMARK(BM_GetCaveHeight);

}  // namespace

BENCHMARK_MAIN();
