// The run's part of the scene: the rocket templates (assets/rockets.json) and the camera,
// background, effect templates, game controller and the stand-in controllers
// (assets/run.json); then what the options ask for at start-up.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Assets.h"
#include "Builders.h"
#include "ObjectsScene.h"
#include "atmosphere/SoundManager.h"
#include "menus/UIController.h"
#include "platform/app/App.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "platform/render/ProceduralArt.h"
#include "platform/render/Renderers.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "run/SurroundShieldLook.h"
#include "scene/Pilot.h"
#include "scene/ReportRecorder.h"

namespace vm {

namespace {

struct RocketBody {
    float spriteHeight;
    Vec2 collider;
    float bubbleSize;
    Color flame;
    Color trail;
};

RocketData ReadRocket(const AssetFile& f, const nlohmann::json& r, const std::string& path) {
    RocketData d;
    d.name = f.String(r, path, "name");
    if (d.name.empty()) f.Fail(path, "name", "must not be empty");
    d.description = f.String(r, path, "description");
    d.price = f.IntAtLeast(r, path, "price", 0);
    d.speed = f.FloatAbove(r, path, "speed", 0.f);
    d.agility = f.FloatAtLeast(r, path, "agility", 0.f);
    if (d.agility > 1.f) f.Fail(path, "agility", "must be at most 1");
    d.ifBought = f.Bool(r, path, "ifBought");
    return d;
}

// Makes the engine's flame lick: its length and width follow two smooth noises of the game
// time (so a paused game holds it still), about a dozen changes a second.
class FlameFlicker : public Component {
  public:
    struct Part {
        Ref<SpriteRenderer> renderer;
        Vec2 size;
    };
    std::vector<Part> parts;
    uint32_t seed = 0;

    void LateUpdate() override {
        const float t = static_cast<float>(Time::time) * 14.f;
        const float length = 0.78f + 0.34f * Noise(t, 0u);
        const float width = 0.9f + 0.16f * Noise(t * 1.3f, 1u);
        for (const Part& p : parts)
            if (SpriteRenderer* r = p.renderer.Get())
                r->size = {p.size.x * length, p.size.y * width};
    }

  private:
    float Hash(int32_t i, uint32_t channel) const {
        uint32_t h = static_cast<uint32_t>(i) * 747796405u + (seed * 2u + channel) * 2891336453u;
        h ^= h >> 16;
        h *= 2246822519u;
        h ^= h >> 13;
        return static_cast<float>(h & 0xffffu) / 65535.f;
    }
    // Value noise in [0, 1], smooth between whole steps.
    float Noise(float t, uint32_t channel) const {
        const float f = std::floor(t);
        const float u = t - f;
        const float s = u * u * (3.f - 2.f * u);
        const auto i = static_cast<int32_t>(f);
        return Hash(i, channel) + (Hash(i + 1, channel) - Hash(i, channel)) * s;
    }
};

void BuildRocket(SceneObject& o, const RocketData& data, const Sprite& sprite, Color tint,
                 const RocketBody& body) {
    o.SetTag("Player");
    auto* sr = o.AddComponent<SpriteRenderer>();
    sr->sprite = sprite;
    sr->color = tint;
    sr->sortingOrder = 10;
    auto* rb = o.AddComponent<Rigidbody2D>();
    rb->bodyType = BodyType::Dynamic;
    rb->gravityScale = 0.f;
    auto* col = o.AddComponent<BoxCollider2D>();
    col->size = body.collider;

    Scene& scene = o.scene();
    SceneObject* shield = scene.CreateObject("SurroundShield", &o);
    auto* anim = shield->AddComponent<Animator>();
    auto* bubble = shield->AddComponent<SpriteRenderer>();
    bubble->sprite = ProceduralArt::MakeSprite("bubble", body.bubbleSize);
    bubble->color = {0.6f, 0.9f, 1.f, 0.f};
    bubble->sortingOrder = 11;
    bubble->receivesAmbient = false;
    bubble->SetEnabled(false);
    auto* look = shield->AddComponent<SurroundShieldLook>();
    look->animator = anim;
    look->bubble = bubble;

    SceneObject* trailObj = scene.CreateObject("ShieldTrail", &o);
    trailObj->transform().SetLocalPosition({-body.collider.x * 0.5f, 0, 0});
    trailObj->transform().SetLocalRotation(Quat::FromZ(180.f));
    auto* trail = trailObj->AddComponent<ParticleSystem>();
    trail->rateOverTime = 45.f;
    trail->startLifetime = 0.5f;
    trail->startLifetimeMax = 0.8f;
    trail->startSpeed = 1.f;
    trail->startSpeedMax = 3.f;
    trail->startSize = 0.5f;
    trail->startSizeMax = 0.9f;
    trail->spreadDegrees = 25.f;
    trail->startColor = body.trail;
    trail->sizeOverLifetime = Curve::Linear(0.f, 1.f, 1.f, 0.f);
    trail->SetEmitting(false);
    trail->sortingOrder = 5;  // under the flame

    SceneObject* flameObj = scene.CreateObject("EngineFlame", &o);
    flameObj->transform().SetLocalPosition({-body.collider.x * 0.5f, 0, 0});
    flameObj->transform().SetLocalRotation(Quat::FromZ(180.f));
    // The flame: a painted tongue of fire at the nozzle that flickers in length and width,
    // a plume of puffs behind it that cools from yellow through orange and red to smoke,
    // and a soft added glow that lights the dark. Painted, not added, so it stays orange
    // on a pale sky; none of it takes the scene's ambient light (fire makes its own).
    auto* flame = flameObj->AddComponent<ParticleSystem>();
    flame->rateOverTime = 300.f;
    flame->maxParticles = 160;
    flame->startLifetime = 0.16f;
    flame->startLifetimeMax = 0.3f;
    flame->startSpeed = 6.f;
    flame->startSpeedMax = 9.f;
    flame->startSize = 0.65f;
    flame->startSizeMax = 0.95f;
    flame->spreadDegrees = 9.f;
    flame->drag = 2.f;
    flame->startColor = Color::White();
    flame->colorOverLifetime = Gradient({{{1.f, 0.93f, 0.6f, 1}, 0.f},
                                         {body.flame.WithAlpha(1.f), 0.22f},
                                         {{0.86f, 0.24f, 0.07f, 1}, 0.5f},
                                         {{0.42f, 0.38f, 0.38f, 1}, 1.f}},
                                        {{0.95f, 0.f}, {0.8f, 0.35f}, {0.35f, 0.7f}, {0.f, 1.f}});
    flame->sizeOverLifetime = Curve::Linear(0.f, 0.9f, 1.f, 1.6f);
    flame->receivesAmbient = false;
    flame->sortingOrder = 7;
    SceneObject* tongue = scene.CreateObject("Tongue", flameObj);
    tongue->transform().SetLocalPosition({-0.2f, 0, 0});
    auto* outer = tongue->AddComponent<SpriteRenderer>();
    outer->sprite = ProceduralArt::MakeSprite("flame");
    outer->sprite.pivot = {0.f, 0.5f};
    outer->size = {4.f, 1.15f};
    outer->receivesAmbient = false;
    outer->sortingOrder = 8;
    SceneObject* core = scene.CreateObject("Core", flameObj);
    core->transform().SetLocalPosition({-0.2f, 0, 0});
    auto* inner = core->AddComponent<SpriteRenderer>();
    inner->sprite = outer->sprite;
    inner->size = {2.f, 0.6f};
    inner->color = {1.f, 1.f, 0.92f, 0.9f};
    inner->receivesAmbient = false;
    inner->sortingOrder = 9;
    SceneObject* nozzle = scene.CreateObject("NozzleGlow", flameObj);
    nozzle->transform().SetLocalPosition({0.4f, 0, 0});
    auto* glow = nozzle->AddComponent<SpriteRenderer>();
    glow->sprite = ProceduralArt::MakeSprite("glow", 1.f);
    glow->size = {3.2f, 2.f};
    glow->color = body.flame.WithAlpha(0.65f);
    glow->material = Material::Additive();
    glow->receivesAmbient = false;
    glow->sortingOrder = 6;
    auto* flicker = flameObj->AddComponent<FlameFlicker>();
    flicker->parts = {{outer, outer->size}, {inner, inner->size}, {glow, glow->size}};
    flicker->seed = static_cast<uint32_t>(o.handle().index);

    auto* pm = o.AddComponent<PlayerMovement>();
    pm->data = data;
    pm->surroundShieldAnim = anim;
    pm->shieldTrail = trail;

    BuildRocketZones(o, data);
}

struct EffectLook {
    int count;
    Vec2 speed, lifetime, size;
    Color color;
};

ParticleSystem* Burst(SceneObject& o, int count, Vec2 speed, Vec2 lifetime, Vec2 size) {
    auto* ps = o.AddComponent<ParticleSystem>();
    ps->loop = false;
    ps->duration = 1.f;
    ps->rateOverTime = 0.f;
    ps->bursts = {{0.f, std::max(1, count)}};
    ps->startSpeed = speed.x;
    ps->startSpeedMax = speed.y;
    ps->startLifetime = lifetime.x;
    ps->startLifetimeMax = lifetime.y;
    ps->startSize = size.x;
    ps->startSizeMax = size.y;
    ps->spreadDegrees = 360.f;
    ps->maxParticles = std::max(1, count);
    ps->sortingLayerName = "Front";
    ps->receivesAmbient = false;  // fire and light; smoke and debris take it back
    return ps;
}

// An effect from its look. Explosions are a flash, a fireball in the look's colour, smoke
// and dark debris; the aura pickup is a sparkle. Everything fades within the effect's
// life (it is removed after a second or two).
Template EffectTemplate(const std::string& name, const EffectLook& e) {
    Template t;
    t.name = name;
    const bool sparkle = name == "auraCollected";
    t.build = [e, sparkle](SceneObject& o) {
        Scene& scene = o.scene();
        const Color hot{1.f, 0.96f, 0.85f, 1};
        if (sparkle) {
            // Painted sparks in a deep shade of the look's colour, so they read on a pale
            // sky, each with an added white glint that lights up the dark.
            const Color deep{e.color.r * 0.35f, e.color.g * 0.75f, e.color.b * 0.9f, 1};
            auto* body = Burst(o, e.count, e.speed, e.lifetime, e.size * 1.4f);
            body->drag = 3.f;
            body->sprite = ProceduralArt::MakeSprite("spark");
            body->startColor = deep;
            body->colorOverLifetime = Gradient({{Color::White(), 0.f}}, {{1.f, 0.f}, {0.f, 1.f}});
            body->sizeOverLifetime = Curve::Linear(0.f, 0.8f, 1.f, 1.3f);
            auto* ps = Burst(o, e.count, e.speed, e.lifetime, e.size * 1.6f);
            ps->drag = 3.f;
            ps->sprite = ProceduralArt::MakeSprite("spark");
            ps->startColor = Color::White();
            ps->colorOverLifetime = Gradient(
                {{Color::White(), 0.f}, {e.color, 0.4f}, {e.color, 1.f}}, {{1.f, 0.f}, {0.f, 1.f}});
            ps->sizeOverLifetime = Curve::Linear(0.f, 0.6f, 1.f, 1.2f);
            ps->material = Material::Additive();
            // A ring that spreads from the pickup and thins out.
            auto* ring = Burst(*scene.CreateObject("Ring", &o), 1, {0, 0}, {0.3f, 0.3f},
                               {e.size.y * 6.f, e.size.y * 6.f});
            ring->startColor = deep.WithAlpha(0.9f);
            ring->colorOverLifetime = Gradient({{Color::White(), 0.f}}, {{1.f, 0.f}, {0.f, 1.f}});
            ring->sizeOverLifetime = Curve::Linear(0.f, 0.3f, 1.f, 1.f);
            ring->sprite = ProceduralArt::MakeSprite("ring");
            auto* flash = Burst(*scene.CreateObject("Flash", &o), 1, {0, 0}, {0.18f, 0.18f},
                                {e.size.y * 4.f, e.size.y * 4.f});
            flash->startColor = e.color.WithAlpha(0.8f);
            flash->colorOverLifetime = Gradient({{Color::White(), 0.f}}, {{1.f, 0.f}, {0.f, 1.f}});
            flash->sizeOverLifetime = Curve::Linear(0.f, 0.4f, 1.f, 1.f);
            flash->sprite = ProceduralArt::MakeSprite("glow");
            flash->material = Material::Additive();
            // The effect rides on the rocket: its sparks burst around it, not behind it.
            for (ParticleSystem* p : {body, ps, ring, flash}) p->worldSpace = false;
            return;
        }
        // The fireball: hot yellow, quickly the look's colour, then a dark red and soot that
        // fade. Painted, not added: an orange fireball must read as orange on a bright sky.
        auto* fire = Burst(o, e.count, e.speed * 0.6f, e.lifetime, e.size * 3.f);
        fire->drag = 3.5f;
        fire->startColor = Color::White();
        fire->colorOverLifetime = Gradient({{{1.f, 0.9f, 0.55f, 1}, 0.f},
                                            {e.color, 0.12f},
                                            {{0.62f, 0.14f, 0.05f, 1}, 0.5f},
                                            {{0.2f, 0.12f, 0.1f, 1}, 1.f}},
                                           {{1.f, 0.f}, {0.9f, 0.4f}, {0.f, 1.f}});
        fire->sizeOverLifetime = Curve::Linear(0.f, 0.6f, 1.f, 1.6f);
        // The flash: one bright disc for a few frames.
        auto* flash = Burst(*scene.CreateObject("Flash", &o), 1, {0, 0}, {0.14f, 0.14f},
                            {e.size.y * 10.f, e.size.y * 10.f});
        flash->startColor = hot;
        flash->colorOverLifetime = Gradient({{Color::White(), 0.f}}, {{1.f, 0.f}, {0.f, 1.f}});
        flash->sizeOverLifetime = Curve::Linear(0.f, 0.5f, 1.f, 1.f);
        flash->sprite = ProceduralArt::MakeSprite("glow");
        flash->material = Material::Additive();
        flash->sortingOrder = 2;
        // The shock: a ring of light thrown out from the centre in a few frames.
        auto* shock = Burst(*scene.CreateObject("Shock", &o), 1, {0, 0}, {0.32f, 0.32f},
                            {e.size.y * 12.f, e.size.y * 12.f});
        shock->startColor = {1.f, 0.9f, 0.7f, 0.9f};
        shock->colorOverLifetime = Gradient({{Color::White(), 0.f}}, {{1.f, 0.f}, {0.f, 1.f}});
        shock->sizeOverLifetime = Curve::Linear(0.f, 0.15f, 1.f, 1.f);
        shock->sprite = ProceduralArt::MakeSprite("ring");
        shock->material = Material::Additive();
        shock->sortingOrder = 3;
        // Embers: bright sparks flung out fast, slowing and falling as they cool.
        auto* embers = Burst(*scene.CreateObject("Embers", &o), e.count / 2, e.speed * 1.3f,
                             e.lifetime * 0.8f, {0.18f, 0.35f});
        embers->drag = 1.5f;
        embers->gravity = 6.f;
        embers->startColor = {1.f, 0.85f, 0.5f, 1};
        embers->colorOverLifetime =
            Gradient({{Color::White(), 0.f}, {e.color, 0.5f}, {e.color, 1.f}},
                     {{1.f, 0.f}, {1.f, 0.6f}, {0.f, 1.f}});
        embers->sprite = ProceduralArt::MakeSprite("spark");
        embers->material = Material::Additive();
        embers->sortingOrder = 4;
        // Smoke: grey puffs that swell, drift up and thin out.
        auto* smoke = Burst(*scene.CreateObject("Smoke", &o), e.count / 4, e.speed * 0.25f,
                            e.lifetime * 1.1f, e.size * 2.5f);
        smoke->drag = 2.f;
        smoke->gravity = -2.f;
        smoke->startColor = {0.32f, 0.3f, 0.3f, 0.55f};
        smoke->colorOverLifetime =
            Gradient({{Color::White(), 0.f}}, {{0.f, 0.f}, {1.f, 0.2f}, {0.f, 1.f}});
        smoke->sizeOverLifetime = Curve::Linear(0.f, 0.6f, 1.f, 2.2f);
        smoke->sprite = ProceduralArt::MakeSprite("cloud");
        smoke->sortingOrder = -1;
        smoke->receivesAmbient = true;
        // Debris: small dark chips thrown fast, falling.
        auto* debris = Burst(*scene.CreateObject("Debris", &o), e.count / 3, e.speed * 1.2f,
                             e.lifetime, {0.25f, 0.55f});
        debris->drag = 0.8f;
        debris->gravity = 18.f;
        debris->startColor = {0.16f, 0.13f, 0.12f, 1};
        debris->colorOverLifetime =
            Gradient({{Color::White(), 0.f}}, {{1.f, 0.f}, {1.f, 0.7f}, {0.f, 1.f}});
        debris->sprite = ProceduralArt::MakeSprite("rock");
        debris->sortingOrder = 1;
        debris->receivesAmbient = true;
    };
    return t;
}

Vec2 Range(const AssetFile& f, const nlohmann::json& o, const std::string& path,
           const char* field) {
    Vec2 v = f.Vec2Of(o, path, field);
    if (!(v.x >= 0.f) || !(v.y >= v.x))
        f.Fail(path, field, "must be [low, high] with 0 <= low <= high");
    return v;
}

// Starts the run that --start game asks for, once every controller has had its own
// start-up step (which would otherwise clear the rocket and rebuild the cave after it).
class RunStarter : public Component {
  public:
    void Start() override {
        if (auto* ui = UIController::Instance.Get())
            ui->StartGameSkippingTutorial();
        else if (auto* g = GameController::Instance.Get())
            g->Restart();
        scene().Destroy(this);
    }
};

}  // namespace

void BuildRockets(Scene&, SceneContext& ctx) {
    AssetFile f("rockets.json");
    const auto& root = f.root();
    const auto& b = f.Object(root, "", "body");
    RocketBody body;
    body.spriteHeight = f.FloatAbove(b, "body", "spriteHeight", 0.f);
    body.collider = f.Vec2Of(b, "body", "collider");
    if (!(body.collider.x > 0.f) || !(body.collider.y > 0.f))
        f.Fail("body", "collider", "both sides must be greater than 0");
    body.bubbleSize = f.FloatAbove(b, "body", "shieldBubbleSize", 0.f);
    body.flame = f.ColorOf(b, "body", "flameColor");
    body.trail = f.ColorOf(b, "body", "trailColor");

    const auto& list = f.Array(root, "", "rockets", 1);
    if (!list[0].is_object() || !list[0].contains("ifBought") || list[0]["ifBought"] != true)
        f.Fail("rockets[0]", "ifBought", "the first rocket must be bought in a new save");
    ctx.rockets.clear();
    ctx.rockets.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string path = "rockets[" + std::to_string(i) + "]";
        RocketTemplate rt;
        rt.data = ReadRocket(f, list[i], path);
        for (const auto& other : ctx.rockets)
            if (other.data.name == rt.data.name)
                f.Fail(path, "name", "must differ from every other rocket's name");
        rt.tint = f.ColorOf(list[i], path, "tint");
        rt.sprite = ProceduralArt::MakeSprite("rocket", body.spriteHeight);
        rt.tmpl.name = rt.data.name;
        rt.tmpl.build = [data = rt.data, sprite = rt.sprite, tint = rt.tint, body](SceneObject& o) {
            BuildRocket(o, data, sprite, tint, body);
        };
        ctx.rockets.push_back(std::move(rt));
    }
}

void BuildRun(Scene& scene, SceneContext& ctx) {
    AssetFile f("run.json");
    const auto& root = f.root();
    const auto& cam = f.Object(root, "", "camera");
    const float minSize = f.FloatAbove(cam, "camera", "minSize", 0.f);
    const float maxSize = f.FloatAbove(cam, "camera", "maxSize", 0.f);
    if (minSize > maxSize) f.Fail("camera", "minSize", "must not exceed maxSize");

    SceneObject* camObj = scene.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->transform().SetPosition({0, 0, -50});
    auto* camera = camObj->AddComponent<Camera>();
    camera->backgroundColor = f.ColorOf(cam, "camera", "background");
    auto* follow = camObj->AddComponent<FollowCamera>();
    follow->damping = f.FloatAtLeast(cam, "camera", "damping", 0.f);
    follow->noiseAmplitude = f.FloatAtLeast(cam, "camera", "noiseAmplitude", 0.f);
    follow->noiseFrequency = f.FloatAtLeast(cam, "camera", "noiseFrequency", 0.f);
    follow->amplitudeGain = f.FloatAtLeast(cam, "camera", "amplitudeGain", 0.f);
    follow->frequencyGain = f.FloatAtLeast(cam, "camera", "frequencyGain", 0.f);
    follow->SetEnabled(false);  // until a rocket exists

    // The background travels with the camera; 40 units wide, so a scale of
    // (size / 20) * aspect covers the visible width. The atmosphere's sky and layers hang
    // under it (AtmosphereScene.cpp).
    SceneObject* background = scene.CreateObject("BackGround", camObj);
    background->transform().SetLocalPosition({0, 0, 60});

    SceneObject* target = scene.CreateObject("CameraFollowTarget");

    const auto& fx = f.Object(root, "", "effects");
    const char* names[] = {"obstacleExplosion", "playerExplosion", "missileExplosion",
                           "auraCollected", "minesExplosion"};
    for (const char* name : names) {
        const std::string path = std::string("effects.") + name;
        const auto& e = f.Object(fx, "effects", name);
        EffectLook look;
        look.count = f.IntAtLeast(e, path, "count", 1);
        look.speed = Range(f, e, path, "speed");
        look.lifetime = Range(f, e, path, "lifetime");
        if (!(look.lifetime.x > 0.f)) f.Fail(path, "lifetime", "must be greater than 0");
        look.size = Range(f, e, path, "size");
        look.color = f.ColorOf(e, path, "color");
        ctx.templates[name] = EffectTemplate(name, look);
    }

    // The sound controller comes first, so the controller's wiring finds it. (The screen
    // flow is built with the menus.)
    BuildSound(scene, ctx);

    SceneObject* gcObj = scene.CreateObject("GameController");
    // Fields are set before the controller wakes (it frames the camera in Awake).
    gcObj->SetActive(false);
    auto* gc = gcObj->AddComponent<GameController>();
    gc->virtualCamera = follow;
    gc->backGroundObject = background;
    gc->cameraFollowTarget = target;
    gc->minSize = minSize;
    gc->maxSize = maxSize;
    gc->particleEffectCollection = {
        ctx.FindTemplate("obstacleExplosion"), ctx.FindTemplate("playerExplosion"),
        ctx.FindTemplate("missileExplosion"), ctx.FindTemplate("auraCollected"),
        ctx.FindTemplate("minesExplosion")};
    if (!ctx.rockets.empty()) gc->defaultRocket = &ctx.rockets.front();
    gcObj->SetActive(true);
    // The scene's own binding of the pickup sparkle: every aura a new rocket collects
    // plays the aura-collected effect on it (the controller wires only score and sound).
    Ref<GameController> controller(gc);
    gc->OnPlayerCreated.Add([controller] {
        GameController* g = controller.Get();
        PlayerMovement* pm = g ? g->playerMovement.Get() : nullptr;
        if (!pm) return;
        Ref<PlayerMovement> rocket(pm);
        pm->OnAuraCollected.Add([controller, rocket](int) {
            GameController* c = controller.Get();
            PlayerMovement* r = rocket.Get();
            if (c && r) c->AuraCollected(r->transform().position());
        });
    });

    auto* recorder = scene.CreateObject("ReportRecorder")->AddComponent<ReportRecorder>();
    if (ctx.options.frames) recorder->lastFrame = *ctx.options.frames;
    recorder->keepRuns = !ctx.options.reportPath.empty();
}

void StartRunFromOptions(Scene& scene, SceneContext& ctx) {
    if (ctx.options.pilot == "auto") scene.CreateObject("Pilot")->AddComponent<Pilot>();
    // Without --start game the game opens on the home screen.
    if (ctx.options.start == "game") scene.CreateObject("RunStarter")->AddComponent<RunStarter>();
}

}  // namespace vm
