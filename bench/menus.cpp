// The menus of the real game, headless: the cost of a steady home-screen frame (the scene
// and the UI's draw list), of a frame during a screen transition (fade, panel swap), and
// the heap allocations per frame of each.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "frame_stats.h"
#include "menus/UIController.h"
#include "platform/app/App.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/DrawList.h"
#include "platform/storage/Storage.h"
#include "platform/ui/UISystem.h"
#include "scene/GameScene.h"

using namespace vm;

namespace {

class NoInput : public SceneSystem {
  public:
    int frame = 0;
    void PollInput() override {
        Input::BeginFrame();
        // The mouse wanders over the home screen, as a hovering pointer would.
        ++frame;
        Input::FeedMouseMove({float(200 + frame % 800), float(150 + frame % 400)});
    }
};

struct MenuGame {
    Scene scene;
    DrawList list;
    explicit MenuGame(const std::string& dir) {
        Storage::SetDataDir(dir);
        AppOptions options;
        options.headless = true;
        options.seed = 3;
        App::SetOptions(options);
        Random::Seed(3);
        Screen::width = 1280;
        Screen::height = 720;
        scene.EmplaceSystem<NoInput>();
        BuildGameScene(scene, options);
        for (int i = 0; i < 120; ++i) Step();  // the opening fade and warm-up
    }
    void Step() {
        scene.Frame(1.f / 60.f);
        list.Clear();
        if (auto* ui = UISystem::Instance()) ui->BuildDrawList(list);
    }
};

void BM_MenuFrame(benchmark::State& state) {
    const std::string dir = bench::TempDir();
    if (dir.empty()) return state.SkipWithError("no temporary folder");
    bench::FrameStats stats;
    {
        MenuGame g(dir);
        for (auto _ : state) stats.Time([&] { g.Step(); });
    }
    std::filesystem::remove_all(dir);
    state.counters["median_us"] = stats.MedianUs();
    state.counters["allocs/frame"] = stats.AllocsPerFrame();
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

// One iteration is a whole change of screen and back (home -> settings -> home: two fades
// through black, about a second of frames); the counters are per frame.
void BM_ScreenTransition(benchmark::State& state) {
    const std::string dir = bench::TempDir();
    if (dir.empty()) return state.SkipWithError("no temporary folder");
    bench::FrameStats stats;
    long changes = 0, changeAllocs = 0;
    {
        MenuGame g(dir);
        UIController& ui = *UIController::Instance;
        for (auto _ : state) {
            for (UIState s : {UIState::settings, UIState::main}) {
                const long a0 = bench::Allocations();
                ui.UIStateProperty(s);
                changeAllocs += bench::Allocations() - a0;
                ++changes;
                for (int i = 0; i < 34; ++i) stats.Time([&] { g.Step(); });
            }
        }
    }
    std::filesystem::remove_all(dir);
    state.counters["median_us/frame"] = stats.MedianUs();
    state.counters["allocs/frame"] = stats.AllocsPerFrame();
    // Starting the transition routines (their coroutine frames) and the report's entry.
    state.counters["allocs/change"] = changes ? double(changeAllocs) / double(changes) : 0;
}
BENCHMARK(BM_ScreenTransition)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
