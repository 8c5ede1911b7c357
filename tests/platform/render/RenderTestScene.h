#pragma once
// A small scene that exercises every world renderer. The display tests draw it and read
// pixels back; the headless tests run the same scene with no window.
//
// Camera: at (0, 0, -10), orthographic size 5, tagged "MainCamera". On a 320x240 screen one
// world unit is 24 pixels and the origin is at pixel (160, 120), bottom-left origin.
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/ProceduralArt.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderers.h"

namespace vm::rendertest {

constexpr Color kBackground{0.1f, 0.1f, 0.2f, 1};
constexpr Color kTriangle{0, 1, 0, 1};
constexpr Color kTint{1, 0.5f, 0, 1};

// Adds its source (the picture, or its quarter-size copy) onto the picture: a pass that only
// adds light.
class AddLightEffect : public PostEffect {
  public:
    void RenderPass(unsigned source, int, int) override {
        Material m("sprite");
        m.additive = true;
        RenderSystem::DrawFullScreen(source, m);
    }
    bool AddsOntoImage() const override { return true; }
};

struct Objects {
    Camera* camera = nullptr;
    MeshRenderer* triangle = nullptr;
    SpriteRenderer* tinted = nullptr;
    ParticleSystem* particles = nullptr;
    TrailRenderer* trail = nullptr;
};

inline Objects BuildRenderTestScene(Scene& scene) {
    Objects o;
    SceneObject* cam = scene.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    o.camera = cam->AddComponent<Camera>();
    o.camera->orthographicSize = 5;
    o.camera->backgroundColor = kBackground;

    // A green triangle on the left: (-6, -3), (-2, -3), (-4, 1), coloured per vertex.
    SceneObject* tri = scene.CreateObject("Triangle");
    o.triangle = tri->AddComponent<MeshRenderer>();
    o.triangle->sortingLayerName = "Path";
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{-6, -3, 0}, {-2, -3, 0}, {-4, 1, 0}});
    mesh->SetTriangles({0, 1, 2});
    mesh->SetColors({kTriangle, kTriangle, kTriangle});
    o.triangle->mesh = mesh;

    // An orange-tinted white square, 2 x 2 units, centred at (3, 0).
    SceneObject* spr = scene.CreateObject("Tinted");
    spr->transform().SetPosition({3, 0, 0});
    o.tinted = spr->AddComponent<SpriteRenderer>();
    o.tinted->sprite = ProceduralArt::MakeSprite("white");
    o.tinted->size = {2, 2};
    o.tinted->color = kTint;

    // Sparks and a trail at the top, away from the pixels the tests read.
    SceneObject* fx = scene.CreateObject("Sparks");
    fx->transform().SetPosition({0, 4, 0});
    o.particles = fx->AddComponent<ParticleSystem>();
    o.particles->rateOverTime = 100;
    o.particles->startLifetime = 0.5f;
    o.particles->startSpeed = 1;
    o.particles->startSize = 0.3f;
    o.particles->maxParticles = 200;
    o.trail = fx->AddComponent<TrailRenderer>();
    o.trail->time = 0.5f;
    o.trail->width = 0.2f;
    return o;
}

}  // namespace vm::rendertest
