// The atmosphere's part of the scene (assets/theme.json): the sky with its stars, the sun and
// moon on the turning time-of-day axis, the horizon mist, the parallax rows, rain and
// lightning, the theme controller over all of them, and the glow pass on the camera. All of
// it hangs under the game controller's background object, which follows the camera and is
// scaled with its size, so positions here are in the background's units (the view is 40
// wide).
#include <memory>
#include <string>

#include "Assets.h"
#include "Builders.h"
#include "atmosphere/AdditiveBlendingEffect.h"
#include "atmosphere/ParallaxCreator.h"
#include "atmosphere/ScrollScript.h"
#include "atmosphere/ThemeController.h"
#include "cave/ObjectPooler.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/ProceduralArt.h"
#include "platform/render/Renderers.h"
#include "run/GameController.h"

namespace vm {

namespace {

Vec2 Range(const AssetFile& f, const nlohmann::json& o, const std::string& path,
           const char* field) {
    const Vec2 v = f.Vec2Of(o, path, field);
    if (!(v.x >= 0.f) || !(v.y >= v.x))
        f.Fail(path, field, "must be [low, high] with 0 <= low <= high");
    return v;
}

SceneObject& Child(SceneObject& parent, const char* name, Vec2 at) {
    SceneObject* o = parent.scene().CreateObject(name, &parent);
    o->transform().SetLocalPosition({at.x, at.y, 0});
    return *o;
}

SpriteRenderer* AddArt(SceneObject& o, const char* art, Vec2 size, int order,
                       Vec2 pivot = {0.5f, 0.5f}) {
    auto* s = o.AddComponent<SpriteRenderer>();
    s->sprite = ProceduralArt::MakeSprite(art, size.y);
    s->sprite.pivot = pivot;
    s->size = size;
    s->sortingLayerName = "BackGround";
    s->sortingOrder = order;
    return s;
}

// An untextured outline (a soft disc, a haze band) at a size.
SpriteRenderer* AddShape(SceneObject& o, const char* shape, Vec2 size, int order,
                         Vec2 pivot = {0.5f, 0.5f}) {
    auto* s = o.AddComponent<SpriteRenderer>();
    s->shape = ProceduralArt::Shape(shape);
    s->sprite.pivot = pivot;
    s->size = size;
    s->sortingLayerName = "BackGround";
    s->sortingOrder = order;
    return s;
}

// What stands in the sky behind the weather. The star field shows as the sky's top darkens,
// and not at all by day (it is a pass over much of the screen); rain clouds veil the stars,
// the moon and the sun's flare and bloom as the fog thickens, so no sun shines through a
// storm. The theme controller writes the flare and bloom colours every frame; the veil
// scales their alpha after it.
class SkyVeil : public Component {
  public:
    std::shared_ptr<Material> sky;
    Ref<SpriteRenderer> stars, flare, bloom, moon, moonHalo;
    Color moonColor, moonHaloColor;
    // Of the sky that still shows through full rain.
    float leftInRain = 0.05f;

    void LateUpdate() override {
        float clear = 1.f;
        if (auto* theme = ThemeController::Instance.Get()) {
            const float rain = Clamp01(theme->fogTransitionCurve.Evaluate(theme->rainFactor));
            clear = 1.f - (1.f - leftInRain) * rain;
        }
        if (SpriteRenderer* s = stars.Get(); s && sky) {
            const Vec4 top = sky->GetVector("_TopColor");
            const float luminance = 0.299f * top.x + 0.587f * top.y + 0.114f * top.z;
            const float t = Clamp01((luminance - 0.06f) / (0.3f - 0.06f));
            const float alpha = (1.f - t * t * (3.f - 2.f * t)) * clear;
            s->color = {1, 1, 1, alpha};
            s->SetEnabled(alpha > 0.004f);
        }
        for (SpriteRenderer* s : {flare.Get(), bloom.Get()})
            if (s) s->color.a *= clear;
        if (SpriteRenderer* m = moon.Get()) m->color = moonColor.WithAlpha(moonColor.a * clear);
        if (SpriteRenderer* h = moonHalo.Get())
            h->color = moonHaloColor.WithAlpha(moonHaloColor.a * clear);
    }
};

void BuildLayer(SceneObject& parent, const AssetFile& f, const nlohmann::json& l,
                const std::string& path) {
    const std::string name = f.String(l, path, "name");
    const std::string art = f.String(l, path, "art");
    const Vec2 size = f.Vec2Of(l, path, "size");
    if (!(size.x > 0.f) || !(size.y > 0.f)) f.Fail(path, "size", "both sides must be above 0");
    const int order = f.Int(l, path, "order");

    SceneObject& layerObj = Child(parent, name.c_str(), {0, f.Float(l, path, "y")});
    SceneObject& holder = Child(layerObj, "Pool", {0, 0});
    // Fields are set before the layer wakes: its pool is made in Awake.
    layerObj.SetActive(false);
    auto* layer = layerObj.AddComponent<ParallaxCreator>();
    layer->Tint = f.ColorOf(l, path, "tint");
    layer->passingVelocity = f.FloatAtLeast(l, path, "passingVelocity", 0.f);
    layer->displaceFactor = f.FloatAbove(l, path, "displaceFactor", 0.f);
    layer->noOfObjects = f.IntAtLeast(l, path, "noOfObjects", 1);
    layer->fogFactor = f.FloatAtLeast(l, path, "fogFactor", 0.f);
    if (layer->fogFactor > 1.f) f.Fail(path, "fogFactor", "must be at most 1");
    layer->poolHolder = &holder;
    // Drawn as outlines: crisp at any size, and opaque rows need no blending.
    auto shape = ProceduralArt::Shape(art);
    if (!shape) f.Fail(path, "art", "must name a silhouette (ridge, crags or spires)");
    auto material = std::make_shared<Material>();
    material->opaque = layer->Tint.a >= 1.f;
    Template t;
    t.name = name + "Piece";
    t.build = [shape, material, size, order](SceneObject& o) {
        auto* s = o.AddComponent<SpriteRenderer>();
        s->shape = shape;
        s->material = material;
        s->size = size;
        s->sprite.pivot = {0.5f, 0.f};  // at the foot, so a row stands on its line
        s->sortingLayerName = "BackGround";
        s->sortingOrder = order;
        o.AddComponent<ObjectPooler>();
    };
    layer->layers = {t};
    layerObj.SetActive(true);
}

}  // namespace

void BuildAtmosphere(Scene& scene, SceneContext&) {
    AssetFile f("theme.json");
    const auto& root = f.root();
    GameController* gc = GameController::Instance.Get();
    SceneObject* background = gc ? gc->backGroundObject.Get() : nullptr;
    if (!background) background = scene.CreateObject("BackGround");

    SceneObject& themeObj = Child(*background, "ThemeController", {0, 0});
    themeObj.SetActive(false);  // woken once its fields are set
    auto* theme = themeObj.AddComponent<ThemeController>();
    theme->rotationRate = f.Float(root, "", "rotationRate");

    // The sky: one opaque band whose gradient is computed per vertex. The gradient spans
    // `size`; the band is three times as tall, so that it covers the view at any aspect
    // and the clear can be skipped.
    const auto& sky = f.Object(root, "", "sky");
    const Vec2 skySize = f.Vec2Of(sky, "sky", "size");
    if (!(skySize.x > 0.f) || !(skySize.y > 0.f))
        f.Fail("sky", "size", "both sides must be above 0");
    auto* skyRenderer =
        AddShape(Child(themeObj, "Sky", {0, 0}), "skyband", {skySize.x, skySize.y * 3.f}, 0);
    skyRenderer->receivesAmbient = false;
    skyRenderer->material = std::make_shared<Material>("skyband");
    skyRenderer->material->opaque = true;
    skyRenderer->material->SetFloat("_GradientSpan", 3.f);
    theme->skyMaterial = skyRenderer->material;
    theme->skyTopGradient = f.GradientOf(sky, "sky", "top");
    theme->skyBottomGradient = f.GradientOf(sky, "sky", "bottom");

    // Stars: a scrolling star field over the upper sky, shown as the sky darkens.
    const auto& stars = f.Object(sky, "sky", "stars");
    SceneObject& starsObj = Child(themeObj, "Stars", f.Vec2Of(stars, "sky.stars", "position"));
    auto* starField = AddArt(starsObj, "stars", f.Vec2Of(stars, "sky.stars", "size"), 15);
    starField->receivesAmbient = false;
    starField->material = Material::Additive();
    auto* scroll = starsObj.AddComponent<ScrollScript>();
    scroll->scrollSpeed = f.Vec2Of(stars, "sky.stars", "scrollSpeed");
    scroll->texScale = f.Vec2Of(stars, "sky.stars", "texScale");

    // The sun and the moon ride the time-of-day axis, on opposite sides.
    const auto& sun = f.Object(root, "", "sun");
    SceneObject& axis = Child(themeObj, "RotationAxis", f.Vec2Of(sun, "sun", "axis"));
    axis.transform().SetLocalRotation(Quat::FromZ(f.Float(root, "", "startAngle")));
    theme->rotationAxis = &axis;
    const float radius = f.FloatAbove(sun, "sun", "radius", 0.f);
    SceneObject& sunObj = Child(axis, "Sun", {radius, 0});
    const float bloomSize = f.FloatAbove(sun, "sun", "bloomSize", 0.f);
    const float flareSize = f.FloatAbove(sun, "sun", "flareSize", 0.f);
    auto* bloom = AddShape(Child(sunObj, "SunBloom", {0, 0}), "glow", {bloomSize, bloomSize}, 16);
    bloom->material = Material::Additive();
    bloom->receivesAmbient = false;
    auto* flare = AddArt(Child(sunObj, "SunFlare", {0, 0}), "flare", {flareSize, flareSize}, 17);
    flare->receivesAmbient = false;
    theme->sunBloom = bloom;
    theme->sunFlare = flare;
    theme->sunFlareGradient = f.GradientOf(sun, "sun", "flare");
    theme->sunBloomGradient = f.GradientOf(sun, "sun", "bloom");
    SceneObject& moonObj = Child(axis, "Moon", {-radius, 0});
    const float moonSize = f.FloatAbove(sun, "sun", "moonSize", 0.f);
    const Color moonColor = f.ColorOf(sun, "sun", "moonColor");
    auto* moonHalo = AddShape(moonObj, "glow", {moonSize * 4.f, moonSize * 4.f}, 16);
    moonHalo->material = Material::Additive();
    moonHalo->color = moonColor.WithAlpha(0.25f);
    auto* moon = AddArt(Child(moonObj, "Disc", {0, 0}), "softCircle", {moonSize, moonSize}, 17);
    moon->color = moonColor;
    moon->receivesAmbient = false;
    auto* veil = themeObj.AddComponent<SkyVeil>();
    veil->sky = skyRenderer->material;
    veil->stars = starField;
    veil->flare = flare;
    veil->bloom = bloom;
    veil->moon = moon;
    veil->moonHalo = moonHalo;
    veil->moonColor = moon->color;
    veil->moonHaloColor = moonHalo->color;

    // Fog and mist.
    const auto& fog = f.Object(root, "", "fog");
    theme->fogGradient = f.GradientOf(fog, "fog", "colors");
    theme->maxFogValue = f.CurveOf(fog, "fog", "maxFogValue");
    theme->fogTransitionCurve = f.CurveOf(fog, "fog", "transitionCurve");
    const auto& mist = f.Object(root, "", "mist");
    auto* mistRenderer = AddShape(Child(themeObj, "Mist", f.Vec2Of(mist, "mist", "position")),
                                  "haze", f.Vec2Of(mist, "mist", "size"), 21, {0.5f, 0.f});
    mistRenderer->receivesAmbient = false;
    theme->mistRenderer = mistRenderer;
    theme->mistGradient = f.GradientOf(mist, "mist", "colors");
    theme->ambientLight = f.GradientOf(root, "", "ambientLight");
    theme->fogAmbientLight = f.GradientOf(root, "", "fogAmbientLight");

    // Rain: streaks falling in the view's own frame, so they keep falling past a moving
    // camera.
    const auto& rain = f.Object(root, "", "rain");
    theme->transitionTime = f.FloatAbove(rain, "rain", "transitionTime", 0.f);
    theme->rainLength = Range(f, rain, "rain", "length");
    theme->rainGap = Range(f, rain, "rain", "gap");
    theme->rainFactor = f.Float(rain, "rain", "startFactor");
    theme->rainTransitionCurve = f.CurveOf(rain, "rain", "emissionCurve");
    SceneObject& rainObj = Child(themeObj, "Rain", f.Vec2Of(rain, "rain", "position"));
    auto* drops = rainObj.AddComponent<ParticleSystem>();
    drops->directionDegrees = f.Float(rain, "rain", "angle");  // the box stays level
    drops->worldSpace = false;
    drops->playOnAwake = false;
    drops->rateOverTime = 0.f;
    drops->shapeBox = f.Vec2Of(rain, "rain", "box");
    drops->spreadDegrees = 0.f;
    const Vec2 speed = Range(f, rain, "rain", "speed");
    drops->startSpeed = speed.x;
    drops->startSpeedMax = speed.y;
    const Vec2 life = Range(f, rain, "rain", "lifetime");
    drops->startLifetime = life.x;
    drops->startLifetimeMax = life.y;
    drops->startSize = f.FloatAbove(rain, "rain", "width", 0.f);
    drops->lengthScale = f.FloatAbove(rain, "rain", "streakLength", 0.f);
    drops->alignToVelocity = true;
    drops->startColor = f.ColorOf(rain, "rain", "color");
    drops->maxParticles = f.IntAtLeast(rain, "rain", "maxParticles", 1);
    drops->sprite = ProceduralArt::MakeSprite("streak");
    drops->sortingLayerName = "Default";
    drops->sortingOrder = -20;
    theme->rainSystem = drops;

    // Lightning: bolts far away, behind the ridges; each new one flashes the sky.
    const auto& bolt = f.Object(root, "", "lightning");
    SceneObject& boltObj = Child(themeObj, "Lightning", f.Vec2Of(bolt, "lightning", "position"));
    auto* bolts = boltObj.AddComponent<ParticleSystem>();
    bolts->worldSpace = false;
    bolts->playOnAwake = false;
    bolts->rateOverTime = f.FloatAbove(bolt, "lightning", "rate", 0.f);
    bolts->shapeBox = f.Vec2Of(bolt, "lightning", "box");
    bolts->startSpeed = 0.f;
    const Vec2 boltLife = Range(f, bolt, "lightning", "lifetime");
    bolts->startLifetime = boltLife.x;
    bolts->startLifetimeMax = boltLife.y;
    const Vec2 width = Range(f, bolt, "lightning", "width");
    bolts->startSize = width.x;
    bolts->startSizeMax = width.y;
    bolts->lengthScale = f.FloatAbove(bolt, "lightning", "length", 0.f);
    bolts->startColor = f.ColorOf(bolt, "lightning", "color");
    bolts->colorOverLifetime = Gradient({{Color::White(), 0.f}, {Color::White(), 1.f}},
                                        {{1.f, 0.f}, {0.6f, 0.5f}, {0.f, 1.f}});
    bolts->maxParticles = 8;
    bolts->sprite = ProceduralArt::MakeSprite("bolt");
    bolts->material = Material::Additive();
    bolts->receivesAmbient = false;
    bolts->SetEmitting(false);
    bolts->sortingLayerName = "BackGround";
    bolts->sortingOrder = 19;
    theme->lightningSystem = bolts;
    theme->lightningDuration = f.FloatAbove(bolt, "lightning", "duration", 0.f);
    theme->lightningRatio = f.FloatAtLeast(bolt, "lightning", "ratio", 0.f);
    if (theme->lightningRatio > 1.f) f.Fail("lightning", "ratio", "must be at most 1");
    theme->lightningTopColor = f.ColorOf(bolt, "lightning", "topColor");
    theme->lightningBottomColor = f.ColorOf(bolt, "lightning", "bottomColor");
    theme->lightningLifeCycle = f.CurveOf(bolt, "lightning", "lifeCycle");
    theme->lightningLifeCycle2 = f.CurveOf(bolt, "lightning", "lifeCycle2");

    // The parallax rows, far to near, under the theme controller (it fogs them). Their
    // pools pick templates at random; the scenery must not shift the cave a seed gives.
    const uint64_t sequence = Random::Position();
    const auto& layers = f.Array(root, "", "layers", 1);
    for (size_t i = 0; i < layers.size(); ++i)
        BuildLayer(themeObj, f, layers[i], "layers[" + std::to_string(i) + "]");

    themeObj.SetActive(true);
    Random::SetPosition(sequence);

    // The glow pass on the main camera; the opaque sky covers the view, so no clear.
    if (Camera* cam = Camera::main()) {
        cam->clearEveryFrame = false;
        const auto& g = f.Object(root, "", "glow");
        auto* glow = cam->gameObject().AddComponent<AdditiveBlendingEffect>();
        glow->tint = f.ColorOf(g, "glow", "tint");
        glow->intensity = f.FloatAtLeast(g, "glow", "intensity", 0.f);
        glow->threshold = f.FloatAtLeast(g, "glow", "threshold", 0.f);
        glow->softThreshold = f.FloatAtLeast(g, "glow", "softThreshold", 0.f);
    }
}

}  // namespace vm
