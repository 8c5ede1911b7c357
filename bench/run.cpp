// A run of the real game, headless, steered by the built-in pilot: the cost of a steady
// frame, of a frame that recycles a cave segment (mesh and collider rebuild), of the
// steady frame after it (which takes part of a recycle's physics work) and of the one after
// that (which sends the recycle's meshes), of the pilot's own
// steering in a frame of flight, and the heap allocations of each kind of frame after
// warm-up. Frames of a death or a new run are left out; frames with a scored event (which
// make a floating label) are counted apart.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "cave/PathCreator.h"
#include "platform/app/App.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "scene/GameScene.h"
#include "scoring/ScoreController.h"

using namespace vm;

namespace {

// The input of a headless run, with the pilot's own time measured.
class PilotInput : public SceneSystem {
  public:
    double lastUs = 0;
    void PollInput() override {
        Input::BeginFrame();
        const auto t0 = std::chrono::steady_clock::now();
        if (App::inputHook) App::inputHook();
        lastUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
};

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_RunFrames(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Storage::SetDataDir(dir);
    AppOptions options;
    options.headless = true;
    options.start = "game";
    options.pilot = "auto";
    options.seed = 3;
    App::SetOptions(options);
    Random::Seed(3);
    std::vector<double> steadyUs, recycleUs, pilotUs, afterRecycleUs, meshFrameUs;
    std::vector<long> steadyAllocs, recycleAllocs;
    steadyUs.reserve(1 << 16);
    pilotUs.reserve(1 << 16);
    recycleUs.reserve(1 << 16);
    afterRecycleUs.reserve(1 << 16);
    meshFrameUs.reserve(1 << 16);
    steadyAllocs.reserve(1 << 16);
    recycleAllocs.reserve(1 << 16);
    {
        Scene scene;
        auto* input = scene.EmplaceSystem<PilotInput>();
        BuildGameScene(scene, options);
        for (int i = 0; i < 600; ++i) scene.Frame(1.f / 60.f);  // warm-up
        long lastEvents = 0, lastLaunches = 0, eventFrames = 0, eventAllocs = 0;
        bool lastShield = false, lastMadeObjects = false;
        // Whether the frame before was a recycle: part of its work falls in the next frame;
        // and whether the one before that was, whose meshes are sent in this one.
        bool lastRecycled = false, secondLastRecycled = false;
        for (auto _ : state) {
            PathCreator* cave = PathCreator::Instance.Get();
            GameController* game = GameController::Instance.Get();
            const auto segments = cave ? cave->segmentsBuilt : 0;
            SceneObject* rocket = game ? game->GetPlayerReference() : nullptr;
            const uint64_t objects = scene.objectsCreated();
            const size_t routines = scene.routineCount();
            const long allocs = bench::Allocations();
            const auto t0 = std::chrono::steady_clock::now();
            scene.Frame(1.f / 60.f);
            const auto t1 = std::chrono::steady_clock::now();
            const long used = bench::Allocations() - allocs;
            if (rocket) pilotUs.push_back(input->lastUs);
            const bool afterRecycle = lastRecycled;
            const bool meshFrame = secondLastRecycled && !lastRecycled;
            secondLastRecycled = lastRecycled;
            lastRecycled = cave && cave->segmentsBuilt != segments;
            // Frames of a death or a new run (effects, a new rocket, a rebuilt cave) are
            // neither steady nor a plain recycle.
            if (!rocket || rocket != game->GetPlayerReference() || rocket->destroyMarked())
                continue;
            // Frames with an event (a scored aura, near death or smash, a shield pickup, a
            // launch, a meteor of a series) make labels, routines or objects.
            if (ScoreController* score = ScoreController::Instance.Get()) {
                const PerGameData& d = score->data;
                const long events =
                    d.auraCollected + d.nearDeath + d.rockSmashed + d.missilesDodged;
                const PlayerMovement* pm = game->playerMovement.Get();
                const bool shield = pm && pm->ifShieldIsActive;
                // Every missile and meteor gets an indicator, filed with the missiles.
                const long launches =
                    cave ? static_cast<long>(cave->missilesLaunched + cave->placed.meteorDrop +
                                             cave->missileObjects.size())
                         : 0;
                // Shield pickups start a routine; launches make missiles and indicators. A
                // frame that made or removed objects (effects, meteors, labels), and the next
                // one, in which the new objects start, belong to that event too.
                const bool madeObjects =
                    scene.objectsCreated() != objects || scene.routineCount() > routines;
                const bool scored = events != lastEvents || (shield && !lastShield) ||
                                    launches != lastLaunches || madeObjects || lastMadeObjects;
                lastMadeObjects = madeObjects;
                lastEvents = events;
                lastShield = shield;
                lastLaunches = launches;
                if (scored) {
                    ++eventFrames;
                    eventAllocs += used;
                    continue;
                }
            }
            const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
            if (cave && cave->segmentsBuilt != segments) {
                recycleUs.push_back(us);
                recycleAllocs.push_back(used);
            } else {
                steadyUs.push_back(us);
                steadyAllocs.push_back(used);
                if (afterRecycle) afterRecycleUs.push_back(us);
                if (meshFrame) meshFrameUs.push_back(us);
            }
        }
        App::inputHook = nullptr;
        state.counters["event_frames"] = static_cast<double>(eventFrames);
        state.counters["allocs_per_event_frame"] =
            eventFrames ? static_cast<double>(eventAllocs) / static_cast<double>(eventFrames) : 0.0;
    }
    std::filesystem::remove_all(dir);
    auto mean = [](const std::vector<long>& v) {
        double s = 0;
        for (long x : v) s += static_cast<double>(x);
        return v.empty() ? 0.0 : s / static_cast<double>(v.size());
    };
    auto framesWith = [](const std::vector<long>& v) {
        return static_cast<double>(std::count_if(v.begin(), v.end(), [](long x) { return x > 0; }));
    };
    state.counters["pilot_median_us"] = Median(pilotUs);
    state.counters["steady_median_us"] = Median(steadyUs);
    state.counters["recycle_median_us"] = Median(recycleUs);
    // Steady frames that follow a recycle (counted with the steady ones too).
    state.counters["after_recycle_median_us"] = Median(afterRecycleUs);
    // Steady frames two after a recycle, which send its meshes (counted with the steady ones
    // too; not when that recycle directly followed another).
    state.counters["mesh_frame_median_us"] = Median(meshFrameUs);
    state.counters["steady_frames"] = static_cast<double>(steadyAllocs.size());
    state.counters["recycle_frames"] = static_cast<double>(recycleAllocs.size());
    state.counters["allocs_per_steady_frame"] = mean(steadyAllocs);
    state.counters["steady_frames_allocating"] = framesWith(steadyAllocs);
    state.counters["allocs_per_recycle_frame"] = mean(recycleAllocs);
}
BENCHMARK(BM_RunFrames)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
