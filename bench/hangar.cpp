// The hangar of the real game, headless: the cost and heap allocations of a steady frame
// with the hangar on screen, and of one browsing step (the refresh of the whole screen).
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
#include "progress/PlayerUpgradeManager.h"
#include "progress/ShopController.h"
#include "scene/GameScene.h"

using namespace vm;

namespace {

// Runs the whole game scene without a window, opens the upgrades screen and lets it settle, then
// measures either full frames or single refreshes of that screen. WanderingPointer supplies the
// input, so the pointer moves on every frame as it would under a player's hand. Each benchmark has
// its own temporary data folder, which has to exist before HangarGame is built and is removed
// after the game is gone.
class WanderingPointer : public SceneSystem {
  public:
    int frame = 0;
    void PollInput() override {
        Input::BeginFrame();
        ++frame;
        // x runs over 200 to 999 and y over 150 to 549, inside the 1280x720 screen; the path
        // repeats every 800 frames.
        Input::FeedMouseMove({float(200 + frame % 800), float(150 + frame % 400)});
    }
};

struct HangarGame {
    Scene scene;
    DrawList list;
    // The data folder, options, seed and screen size are set before BuildGameScene, so that the
    // scene is built under the same conditions in each run.
    explicit HangarGame(const std::string& dir) {
        Storage::SetDataDir(dir);
        AppOptions options;
        options.headless = true;
        options.seed = 3;
        App::SetOptions(options);
        Random::Seed(3);
        Screen::width = 1280;
        Screen::height = 720;
        scene.EmplaceSystem<WanderingPointer>();
        BuildGameScene(scene, options);
        for (int i = 0; i < 60; ++i) Step();
        UIController::Instance->ShowUpgradesUI();
        for (int i = 0; i < 60; ++i) Step();  // the fade and warm-up
    }
    // One frame as measured: the scene's update plus the UI's draw list, which is built but not
    // drawn here. The list is cleared first, or it would grow with each step.
    void Step() {
        scene.Frame(1.f / 60.f);
        list.Clear();
        if (auto* ui = UISystem::Instance()) ui->BuildDrawList(list);
    }
};

void BM_HangarFrame(benchmark::State& state) {
    const std::string dir = bench::TempDir();
    if (dir.empty()) return state.SkipWithError("no temporary folder");
    bench::FrameStats stats;
    {
        HangarGame g(dir);
        for (auto _ : state) stats.Time([&] { g.Step(); });
    }
    std::filesystem::remove_all(dir);
    state.counters["median_us"] = stats.MedianUs();
    state.counters["allocs/frame"] = stats.AllocsPerFrame();
}
BENCHMARK(BM_HangarFrame)->Unit(benchmark::kMicrosecond);

// One browsing step: the screen rewritten for the next (or, at the end, the first) rocket.
void BM_HangarBrowse(benchmark::State& state) {
    const std::string dir = bench::TempDir();
    if (dir.empty()) return state.SkipWithError("no temporary folder");
    long allocs = 0, steps = 0;
    {
        HangarGame g(dir);
        // These references point into the running game, so they are taken once it is built and
        // used just within this block.
        PlayerUpgradeManager& hangar = *PlayerUpgradeManager::Instance;
        ShopData& shop = *ShopController::Instance->shopData;
        const int32_t count = int32_t(ShopController::Instance->rockets->size());
        for (auto _ : state) {
            // Wraps at the end: with 5 rockets, index 4 is followed by 0. The count must not be
            // zero.
            shop.selectedAnyRocket = (shop.selectedAnyRocket + 1) % count;
            const long a = bench::Allocations();
            // No frame is stepped in this loop, so work that the refresh leaves for the next frame
            // is not in the figure.
            hangar.UpdateData();
            allocs += bench::Allocations() - a;
            ++steps;
        }
    }
    std::filesystem::remove_all(dir);
    state.counters["allocs/step"] = steps ? double(allocs) / double(steps) : 0;
}
BENCHMARK(BM_HangarBrowse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
