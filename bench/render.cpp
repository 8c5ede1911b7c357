// Frame time of the GLES renderer at 1280x720 with vsync off: two 800-vertex meshes, 300
// sprites, two particle systems of 500, 20 texts and one full-screen glow pass. Needs an X
// display (scripts/bench runs under Xvfb; Mesa's llvmpipe when there is no GPU). Reports the
// median and 95th percentile of 600 frames, and heap allocations in the steady frames.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/ProceduralArt.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderers.h"

#if __has_include("platform/ui/UISystem.h")
#include "platform/ui/UI.h"
#include "platform/ui/UISystem.h"
#define RENDER_BENCH_HAS_UI 1
#endif

using namespace vm;

namespace {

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

void BM_RenderFrame1280x720(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!gl) {
        state.SkipWithError("no GLES 3.0 context");
        if (window) SDL_DestroyWindow(window);
        return;
    }
    SDL_GL_SetSwapInterval(0);
    Screen::width = 1280;
    Screen::height = 720;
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
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
// Arg 1: the full scene with the glow pass; 2: a plain copy as the post pass; 0: no post
// pass (the world is drawn straight to the screen).
BENCHMARK(BM_RenderFrame1280x720)
    ->ArgName("postPass")
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
