#pragma once
// A headless scene for the hazard and pickup tests: physics, a main camera over a 800x400
// screen (so screen edges fall on whole world units), the object templates, a fake rocket
// with the three trigger zones and a flight component that does not fly, a cave builder
// that builds no cave but owns the pools, a score keeper and a game controller whose
// missile explosion leaves a countable effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cave/ObjectPooler.h"
#include "cave/PathCreator.h"
#include "cave/PathProgression.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "platform/ui/UI.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "scene/Builders.h"
#include "scene/ObjectsScene.h"
#include "scene/SceneContext.h"
#include "scoring/ScoreController.h"

namespace vm::test {

class ObjectsWorld : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.f / 60.f;
    // Screen 800x400 and orthographic size 20: the view spans x in [-40, 40] and y in
    // [-20, 20] around the camera, and a world unit is 10 pixels.
    static constexpr float kHalfWidth = 40.f, kHalfHeight = 20.f;

    void SetUp() override {
        Screen::width = 800;
        Screen::height = 400;
        Random::Seed(1);
        scene_ = std::make_unique<Scene>();
        scene().EmplaceSystem<PhysicsWorld>(scene());
        ctx = scene().EmplaceSystem<SceneContext>();
        BuildObjects(scene(), *ctx);

        camera = scene().CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->transform().SetPosition({0, 0, -50});
        camera->AddComponent<Camera>()->orthographicSize = 20.f;

        // The explosion effect: an object per explosion, counted by name.
        boom = Template{"boom", [](SceneObject&) {}};
        SceneObject* gcObj = scene().CreateObject("GameController");
        gameController = gcObj->AddComponent<GameController>();
        gameController->particleEffectCollection.missileExplosion = &boom;
        gameController->particleEffectCollection.obstacleExplosion = &boom;
        score = scene().CreateObject("Score")->AddComponent<ScoreController>();

        layer = scene().CreateObject("IndicatorLayer");
        layer->AddComponent<Canvas>()->referenceResolution = {800, 400};

        MakeRocket({0, 0, 0});
        MakeCaveBuilder();
        Frames(1);  // the controller's start-up clears any rocket, so hand it ours after
        gameController->player = rocket;
    }

    void TearDown() override {
        scene_.reset();
        Screen::width = 1280;
        Screen::height = 720;
    }

    Scene& scene() { return *scene_; }
    const Template& T(const char* name) { return *ctx->FindTemplate(name); }

    // A rocket tagged "Player" with a solid circle, the zones and a disabled flight
    // component: it stays where the test puts it, and the zones still reach it.
    void MakeRocket(Vec3 at) {
        rocket = scene().CreateObject("Rocket");
        rocket->SetActive(false);
        rocket->SetTag("Player");
        rocket->transform().SetPosition(at);
        auto* rb = rocket->AddComponent<Rigidbody2D>();
        rb->gravityScale = 0;
        rb->fixedRotation = true;
        rocket->AddComponent<CircleCollider2D>()->radius = 1.f;
        flight = rocket->AddComponent<PlayerMovement>();
        flight->data.speed = 50.f;
        flight->SetEnabled(false);
        BuildRocketZones(*rocket, flight->data);
        nearDeath.clear();
        auras = 0;
        flight->OnNearDeath.Add([this](int v) { nearDeath.push_back(v); });
        flight->OnAuraCollected.Add([this](int v) { auras += v; });
        rocket->SetActive(true);
    }

    // Awake builds the pools and sets Instance; disabled, it never builds a cave.
    void MakeCaveBuilder() {
        // Sizes the aura and asteroid pools (2 segments per screen: 20 auras, 4 rocks).
        SceneObject* prog = scene().CreateObject("PathProgression");
        prog->SetActive(false);
        prog->AddComponent<PathProgression>()->parameters.segmentPerScreen = 2;
        prog->SetActive(true);
        SceneObject* obj = scene().CreateObject("PathCreator");
        obj->SetActive(false);
        path = obj->AddComponent<PathCreator>();
        path->SetEnabled(false);
        PathPrefabCollection& p = path->pathPrefabCollection;
        p.auraPrefab = T("aura");
        p.shieldPrefab = T("shield");
        p.missileBasePrefab = T("missileBase");
        p.missileDisablerPrefab = T("missileDisabler");
        p.indicatorPrefab = T("indicator");
        p.asteroidPrefabs = {T("asteroid")};
        p.missilePrefabs = {T("missile")};
        p.meteorPrefabs = {T("meteor")};
        path->indicatorLayer = layer;
        path->rocketStandIn = rocket;
        obj->SetActive(true);
    }

    SceneObject* Pooled(const char* tag) { return path->objectPool->GetPooledObject(tag); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene().Frame(kDt);
    }

    int Explosions() const {
        int n = 0;
        for (SceneObject* r : scene_->roots())
            if (r->name() == "boom(Clone)" && !r->destroyMarked()) ++n;
        return n;
    }

    // A static solid box with a tag, standing in for a wall or any other collider.
    SceneObject* Wall(Vec3 at, Vec2 size, const char* tag = "Cave") {
        SceneObject* w = scene().CreateObject(tag);
        w->SetTag(tag);
        w->transform().SetPosition(at);
        w->AddComponent<BoxCollider2D>()->size = size;
        return w;
    }

    LogCapture log;  // keeps the controllers' start-up lines out of the test output
    std::unique_ptr<Scene> scene_;
    SceneContext* ctx = nullptr;
    SceneObject* camera = nullptr;
    SceneObject* layer = nullptr;
    SceneObject* rocket = nullptr;
    PlayerMovement* flight = nullptr;
    PathCreator* path = nullptr;
    GameController* gameController = nullptr;
    ScoreController* score = nullptr;
    Template boom;
    std::vector<int> nearDeath;
    int auras = 0;
};

}  // namespace vm::test
