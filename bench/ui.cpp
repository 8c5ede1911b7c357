// UI cost per frame: a menu-sized canvas (60 elements, 20 texts, 12 buttons, a layout).
#include <benchmark/benchmark.h>
#include <cstdio>
#include "alloc_counter.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/ui/UI.h"
#include "platform/ui/UISystem.h"
using namespace vm;

namespace {
struct MenuScene {
    Scene scene;
    // Both pointers come from the scene and are not deleted here; use them only while the scene
    // lives.
    ScriptedInput* input;
    UISystem* ui;
    DrawList list;
    MenuScene() {
        Screen::width = 1280; Screen::height = 720;
        input = scene.EmplaceSystem<ScriptedInput>();
        ui = scene.EmplaceSystem<UISystem>(scene);
        auto* c = scene.CreateObject("Canvas"); c->AddComponent<Canvas>();
        // Makes one element under the given parent and returns its object, so that callers can add
        // further components.
        auto el = [&](SceneObject* p, Vec2 pos, Vec2 size) { auto* o = scene.CreateObject("e", p); auto* r = o->AddComponent<UIRect>(); r->anchoredPosition = pos; r->sizeDelta = size; return o; };
        // Twelve buttons of 60 with eleven gaps of 10 need 830 units, which fits the height of
        // 900.
        auto* stack = el(c, {0, 0}, {600, 900}); stack->AddComponent<VerticalLayoutGroup>()->spacing = 10;
        // Each pass makes two elements, the button and its label as a child: 24 elements and 12 of
        // the 20 texts.
        for (int i = 0; i < 12; ++i) {
            auto* b = el(stack, {0, 0}, {500, 60}); b->AddComponent<Image>(); b->AddComponent<Button>()->onClick.Add([] {});
            auto* l = el(b, {0, 0}, {500, 60}); l->AddComponent<Text>()->text = "Button label " + std::to_string(i);
        }
        for (int i = 0; i < 8; ++i) { auto* t = el(c, {-700.f, 400.f - 60 * i}, {400, 50}); t->AddComponent<Text>()->text = "Score 12345 m"; }
        // Odd indices get a radial fill and even ones none, so 14 images take each path.
        for (int i = 0; i < 28; ++i) { auto* im = el(c, {700.f, 400.f - 30 * i}, {50, 25}); auto* g = im->AddComponent<Image>(); g->fillMethod = i % 2 ? Image::FillMethod::Radial360 : Image::FillMethod::None; g->fillAmount = 0.7f; }
        int frame = 0;
        input->SetScript([&frame] { ++frame; Input::FeedMouseMove({640, float(200 + frame % 300)}); Input::FeedMouseButton(0, frame % 20 < 10); });
    }
    // The list is reused from step to step and cleared before it is rebuilt, so one frame's
    // vertices do not pile onto the last.
    void Step() { scene.Frame(1.f / 60); list.Clear(); ui->BuildDrawList(list); }
};
}  // namespace

static void BM_UiFrame(benchmark::State& state) {
    MenuScene m;
    // Warm-up: first-time work and buffer growth happen before the allocation count is read.
    for (int i = 0; i < 120; ++i) m.Step();
    const long before = bench::Allocations();
    long frames = 0;
    for (auto _ : state) { m.Step(); ++frames; }
    state.counters["allocs/frame"] = double(bench::Allocations() - before) / double(frames);
    // The list still holds the last frame here, so this is the size of one frame and not a sum.
    state.counters["vertices"] = double(m.list.vertices.size());
}
BENCHMARK(BM_UiFrame);

// Runs no scene frame inside the loop, so the same UI state is turned into vertices each time and
// only the list building is timed.
static void BM_BuildDrawList(benchmark::State& state) {
    MenuScene m;
    for (int i = 0; i < 120; ++i) m.Step();
    for (auto _ : state) { m.list.Clear(); m.ui->BuildDrawList(m.list); benchmark::DoNotOptimize(m.list.vertices.data()); }
}
BENCHMARK(BM_BuildDrawList);

static void BM_PointerOverControl(benchmark::State& state) {
    MenuScene m;
    for (int i = 0; i < 10; ++i) m.Step();
    // The centre of the 1280 by 720 screen. It is set once and no step follows, so the loop times
    // the query alone.
    Input::FeedMouseMove({640, 360});
    for (auto _ : state) benchmark::DoNotOptimize(Input::IsPointerOverControl());
}
BENCHMARK(BM_PointerOverControl);
BENCHMARK_MAIN();
