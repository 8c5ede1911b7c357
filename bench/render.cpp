// Frame time of the GLES renderer with vsync off. Needs an X display (scripts/bench runs
// under Xvfb; Mesa's llvmpipe when there is no GPU). Reports the median and 95th percentile
// of 600 frames, and heap allocations in the steady frames.
//   BM_RenderFrame1280x720: two 800-vertex meshes, 300 sprites, two particle systems of
//     500, 20 texts and one full-screen glow pass;
//   BM_GameFrame: the real game scene with the built-in pilot at 1280x720 and 1920x1080:
//     an empty frame (clear and present), the scene without the atmosphere (sky, layers,
//     weather, glow switched off) and the full scene. BENCH_OFF=Glow,Sky,... switches off the
//     glow or the named objects under the theme controller, to see what each costs;
//     BENCH_OFF=SoftBloom blurs the glow with the GPU's passes instead of on the CPU;
//   BM_SoftBloom: the CPU glow chain alone (no GL) over the quarter-size copy of a 1280x720
//     and a 1920x1080 frame with a few lit spans: time per run and the bytes it holds.
// Under Mesa's llvmpipe the figures depend on its number of rasteriser threads, which is the
// core count by default; the bench sets LP_NUM_THREADS=4 unless the caller set it, so that
// figures from machines with different core counts compare. The window and context are
// opened as the game opens its own (GLX where the display offers it).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/app/App.h"
#include "platform/app/sdl/GlesWindow.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "scene/GameScene.h"
#include "atmosphere/AdditiveBlendingEffect.h"
#include "atmosphere/ThemeController.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/ProceduralArt.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderers.h"
#include "platform/render/SoftBloom.h"

#if __has_include("platform/ui/UISystem.h")
#include "platform/ui/UI.h"
#include "platform/ui/UISystem.h"
#define RENDER_BENCH_HAS_UI 1
#endif

using namespace vm;

namespace {

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

class GlowPass : public PostEffect {
  public:
    explicit GlowPass(const char* shader) : material_(shader) {
        const float threshold = 0.8f, knee = threshold * 0.5f;
        material_.SetVector("_Filter",
                            {threshold, threshold - knee, 2 * knee, 0.25f / (knee + 0.00001f)});
        material_.SetColor("_Tint", {1, 0.9f, 0.7f, 1});
        material_.SetFloat("_Intensity", 1);
    }
    void RenderPass(unsigned source, int, int) override {
        RenderSystem::DrawFullScreen(source, material_);
    }

  private:
    Material material_;
};

// A cave-like band: 400 columns of two vertices.
std::shared_ptr<Mesh> Band(float y0, float y1) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vec3> v;
    std::vector<int32_t> t;
    std::vector<Color> c;
    for (int i = 0; i < 400; ++i) {
        const float x = -25.f + i * 0.125f;
        v.push_back({x, y0 + std::sin(x * 0.7f) * 1.5f, 0});
        v.push_back({x, y1, 0});
        c.push_back({0.3f, 0.25f, 0.35f, 1});
        c.push_back({0.1f, 0.08f, 0.12f, 1});
        if (i) {
            const int a = 2 * i;
            t.insert(t.end(), {a - 2, a - 1, a, a - 1, a + 1, a});
        }
    }
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    mesh->SetColors(c);
    return mesh;
}

void BuildScene(Scene& scene, int postPass) {
    SceneObject* cam = scene.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -50});
    cam->AddComponent<Camera>()->orthographicSize = 10;
    if (postPass) cam->AddComponent<GlowPass>(postPass == 1 ? "glow" : "blit");

    for (auto [y0, y1] : {std::pair{-6.f, -20.f}, std::pair{6.f, 20.f}}) {
        auto* r = scene.CreateObject("Cave")->AddComponent<MeshRenderer>();
        r->mesh = Band(y0, y1);
        r->sortingLayerName = "Path";
    }
    const char* art[] = {"rock", "softCircle", "ring", "cloud", "arrow", "rocket"};
    for (int i = 0; i < 300; ++i) {
        SceneObject* o = scene.CreateObject("Sprite");
        o->transform().SetPosition({-17.f + (i % 30) * 1.2f, -8.f + (i / 30) * 1.8f, 0});
        auto* s = o->AddComponent<SpriteRenderer>();
        // Runs of the same texture, as pooled objects of one kind are.
        s->sprite = ProceduralArt::MakeSprite(art[(i / 50) % 6], 1.f);
        s->color = {1, 1, 1, 0.9f};
    }
    for (float x : {-8.f, 8.f}) {
        SceneObject* o = scene.CreateObject("Effect");
        o->transform().SetPosition({x, 0, 0});
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->maxParticles = 500;
        ps->rateOverTime = 1000;  // lifetime 0.5 s: a steady 500
        ps->startLifetime = 0.5f;
        ps->startSpeed = 4;
        ps->startSize = 0.3f;
        ps->sizeOverLifetime = Curve::Linear(0, 1, 1, 0);
        ps->material = std::make_shared<Material>();
        ps->material->additive = true;
    }
#ifdef RENDER_BENCH_HAS_UI
    scene.EmplaceSystem<UISystem>(scene);
    SceneObject* canvasObj = scene.CreateObject("Canvas");
    canvasObj->AddComponent<Canvas>();
    canvasObj->AddComponent<UIRect>()->Stretch();
    for (int i = 0; i < 20; ++i) {
        SceneObject* o = scene.CreateObject("Text", canvasObj);
        auto* r = o->AddComponent<UIRect>();
        r->anchoredPosition = {-700.f + (i % 4) * 450.f, -400.f + (i / 4) * 200.f};
        r->sizeDelta = {400, 80};
        auto* t = o->AddComponent<Text>();
        t->text = "Score " + std::to_string(1000 + i * 37);
        t->fontSize = 48;
    }
#endif
}

// A shown window of w x h with a GLES 3.0 context opened the game's way, vsync off, and the
// Screen size set to it; closed with the object. Skips the benchmark when it cannot be had.
struct BenchWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool video = false;
    BenchWindow(benchmark::State& state, int w, int h) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            state.SkipWithError("no display (run under Xvfb)");
            return;
        }
        video = true;
        if (!OpenGlesWindow("bench", 0, 0, w, h, SDL_WINDOW_SHOWN, window, gl)) {
            state.SkipWithError("no GLES 3.0 context");
            return;
        }
        SDL_GL_SetSwapInterval(0);
        Screen::width = w;
        Screen::height = h;
    }
    ~BenchWindow() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;
    explicit operator bool() const { return gl != nullptr; }
};

void BM_RenderFrame1280x720(benchmark::State& state) {
    BenchWindow bw(state, 1280, 720);
    if (!bw) return;
    SDL_Window* window = bw.window;
    {
        Scene scene;
        auto* render = scene.EmplaceSystem<RenderSystem>(scene);
        BuildScene(scene, static_cast<int>(state.range(0)));
        constexpr int kFrames = 600;
        std::vector<double> ms;
        ms.reserve(kFrames);
        long allocations = 0;
        for (auto _ : state) {
            ms.clear();
            for (int i = 0; i < 60; ++i) {  // warm-up: uploads, particle pools fill
                scene.Frame(1.f / 60.f);
                SDL_GL_SwapWindow(window);
            }
            const long before = bench::Allocations();
            for (int i = 0; i < kFrames; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                scene.Frame(1.f / 60.f);
                SDL_GL_SwapWindow(window);
                glFinish();
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
            }
            allocations = bench::Allocations() - before;
        }
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / kFrames;
        state.counters["draw_calls"] = render->stats().drawCalls;
        state.counters["world_vertices"] = render->stats().vertices;
    }
}
// Arg 1: the full scene with the glow pass; 2: a plain copy as the post pass; 0: no post
// pass (the world is drawn straight to the screen).
// Feeds the pilot's input each frame, as the SDL backend's poll would.
class PilotFeed : public SceneSystem {
  public:
    void PollInput() override {
        Input::BeginFrame();
        if (App::inputHook) App::inputHook();
    }
};

// Args: width, height, what is drawn (0 empty frame, 1 game without atmosphere, 2 full).
void BM_GameFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int mode = static_cast<int>(state.range(2));
    BenchWindow bw(state, w, h);
    if (!bw) return;
    SDL_Window* window = bw.window;
    const std::string dataDir = "/tmp/velmora-bench-render-" + std::to_string(getpid());
    {
        AppOptions o;
        o.seed = 7;
        o.headless = true;  // no audio device; the window and GL are ours
        o.start = "game";
        o.pilot = "auto";
        o.dataDir = dataDir;
        App::SetOptions(o);
        Random::Seed(7);
        Scene scene;
        scene.EmplaceSystem<PilotFeed>();
        auto* render = scene.EmplaceSystem<RenderSystem>(scene);
        if (mode == 0) {
            SceneObject* cam = scene.CreateObject("Main Camera");
            cam->SetTag("MainCamera");
            cam->AddComponent<Camera>();
        } else {
            BuildGameScene(scene, o);
            if (const char* off = std::getenv("BENCH_OFF")) {
                std::string names = off;
                size_t at = 0;
                while (at < names.size()) {
                    size_t end = names.find(',', at);
                    if (end == std::string::npos) end = names.size();
                    const std::string n = names.substr(at, end - at);
                    if (n == "SoftBloom") {
                        RenderSystem::SetSoftBloom(false);
                    } else if (n == "Glow") {
                        if (auto* g = Camera::main()->GetComponent<AdditiveBlendingEffect>())
                            g->SetEnabled(false);
                    } else if (SceneObject* o = ThemeController::Instance->gameObject().FindDeep(n)) {
                        o->SetActive(false);
                    }
                    at = end + 1;
                }
            }
            if (mode == 1) {
                if (auto* t = ThemeController::Instance.Get()) t->gameObject().SetActive(false);
                if (Camera* cam = Camera::main())
                    if (auto* g = cam->GetComponent<AdditiveBlendingEffect>()) g->SetEnabled(false);
            }
        }
        constexpr int kFrames = 600;
        std::vector<double> ms, cpu;
        struct RestoreSoftBloom {
            ~RestoreSoftBloom() { RenderSystem::SetSoftBloom(true); }
        } restore;
        ms.reserve(kFrames);
        cpu.reserve(kFrames);
        long allocations = 0;
        for (auto _ : state) {
            ms.clear();
            for (int i = 0; i < 120; ++i) {  // warm-up: uploads, the run gets going
                scene.Frame(1.f / 60.f);
                SDL_GL_SwapWindow(window);
            }
            cpu.clear();
            const long before = bench::Allocations();
            for (int i = 0; i < kFrames; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                const double c0 = ProcessCpuMs();
                scene.Frame(1.f / 60.f);
                SDL_GL_SwapWindow(window);
                glFinish();
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
                cpu.push_back(ProcessCpuMs() - c0);
            }
            allocations = bench::Allocations() - before;
        }
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
        // The CPU time of every thread (llvmpipe's rasterisers included): on a loaded
        // machine the wall time mostly measures waiting for a core.
        state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
        state.counters["cpu_p95_ms"] = cpu[cpu.size() * 95 / 100];
        // The quickest tenth: less disturbed by other work on a shared machine.
        state.counters["cpu_p10_ms"] = cpu[cpu.size() / 10];
        state.counters["p10_ms"] = ms[ms.size() / 10];
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / kFrames;
        state.counters["draw_calls"] = render->stats().drawCalls;
        App::inputHook = nullptr;
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"w", "h", "scene"})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 2})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One full-screen quad at 1280x720 through each kind of fill the frame uses (arg: 0 flat
// opaque, 1 flat blended, 2 textured blended sprite, 3 the sky, 4 the sky at night), to
// see what a pass costs under the software rasteriser; 5 is one opaque fill with the glow
// pass after it, 6 the same fill without it (their difference is the glow's cost).
void BM_FullScreenFill(benchmark::State& state) {
    BenchWindow bw(state, 1280, 720);
    if (!bw) return;
    SDL_Window* window = bw.window;
    const int kind = static_cast<int>(state.range(0));
    {
        Scene scene;
        scene.EmplaceSystem<RenderSystem>(scene);
        SceneObject* cam = scene.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>()->orthographicSize = 10;
        if (kind >= 5) {  // the glow pass over one flat fill
            auto* glow = cam->AddComponent<AdditiveBlendingEffect>();
            glow->threshold = 0.5f;
            if (kind == 6) glow->SetEnabled(false);
        }
        for (int layer = 0; layer < (kind >= 5 ? 1 : 4); ++layer) {
            auto* s = scene.CreateObject("Fill")->AddComponent<SpriteRenderer>();
            s->size = {40, 24};
            s->sprite = ProceduralArt::MakeSprite(kind == 2 ? "cloud" : kind >= 3 ? "stars" : "white");
            s->color = {0.5f, 0.6f, 0.7f, kind == 0 ? 1.f : 0.5f};
            auto m = std::make_shared<Material>(kind == 3 || kind == 4 ? "skyband" : "sprite");
            m->opaque = kind == 0 || kind >= 3;
            if (kind == 3 || kind == 4) s->shape = ProceduralArt::Shape("skyband");
            const float top = kind == 4 ? 0.02f : 0.4f;
            m->SetVector("_TopColor", {top, top, top * 2, 1});
            m->SetVector("_BottomColor", {0.5f, 0.3f, 0.2f, 1});
            s->material = m;
        }
        std::vector<double> cpu;
        for (auto _ : state) {
            for (int i = 0; i < 30; ++i) {
                scene.Frame(1.f / 60.f);
                SDL_GL_SwapWindow(window);
            }
            for (int i = 0; i < 200; ++i) {
                const double c0 = ProcessCpuMs();
                scene.Frame(1.f / 60.f);
                SDL_GL_SwapWindow(window);
                glFinish();
                cpu.push_back(ProcessCpuMs() - c0);
            }
        }
        std::sort(cpu.begin(), cpu.end());
        state.counters["cpu_median_ms_per_pass"] = cpu[cpu.size() / 2] / (kind >= 5 ? 1 : 4);
    }
}
BENCHMARK(BM_FullScreenFill)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

// Args: the quarter-size copy's width and height.
void BM_SoftBloom(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // A dusk sky below the threshold with a few bright spans (the rocket, sparks, the sun's
    // rim), as the game's frames are.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = 40, px[i + 1] = 50, px[i + 2] = 80;
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int s = 0; s < 12; ++s) {
        const int x0 = next(w), y0 = next(h), lx = 2 + next(20), ly = 1 + next(4);
        for (int y = y0; y < std::min(h, y0 + ly); ++y)
            for (int x = x0; x < std::min(w, x0 + lx); ++x) {
                uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = 255, p[1] = 250, p[2] = 240;
            }
    }
    // The game's glow: threshold 0.955, soft threshold 0.005 (as the effect builds _Filter).
    const float knee = 0.955f * 0.005f;
    const float filter[4] = {0.955f, 0.955f - knee, 2.f * knee, 0.25f / (knee + 0.00001f)};
    SoftBloom bloom;
    for (auto _ : state) {
        bloom.Run(px.data(), w, h, filter);
        benchmark::DoNotOptimize(bloom.pixels().data());
    }
    state.counters["held_bytes"] = static_cast<double>(bloom.heldBytes());
}
BENCHMARK(BM_SoftBloom)
    ->ArgNames({"w", "h"})
    ->Args({320, 180})
    ->Args({480, 270})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_RenderFrame1280x720)
    ->ArgName("postPass")
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "4", 0);  // before the GL driver is loaded
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
