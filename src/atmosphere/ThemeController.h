#pragma once
// The day-night and weather cycle. A turning axis gives the time of day; a rain cycle that
// never ends ramps rainFactor between 0 and 1. Every frame the two colour the sky, fog,
// mist, sun and the scene's ambient light, drive the rain and lightning particles and the
// rain's loudness, and hand the fog colour to every fogged layer below this object. Each
// new lightning particle starts a flash and a thunder clap.
#include <cstdint>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Color.h"
#include "platform/math/Curve.h"
#include "platform/math/Gradient.h"
#include "platform/math/Vec.h"
#include "platform/render/Material.h"
#include "platform/render/Renderers.h"

namespace vm {

class FogEffect;

class ThemeController : public Component {
  public:
    static inline Ref<ThemeController> Instance;

    // Editor data (read, never changed, except rainFactor).
    Ref<SceneObject> rotationAxis;
    float rotationRate = 1.f;  // degrees per second
    std::shared_ptr<Material> skyMaterial;
    Gradient skyTopGradient, skyBottomGradient, fogGradient;
    Curve maxFogValue = Curve::Constant(0.f);
    Gradient mistGradient;
    Ref<SpriteRenderer> mistRenderer;
    Gradient ambientLight, fogAmbientLight;
    Ref<SpriteRenderer> sunFlare, sunBloom;
    Gradient sunFlareGradient, sunBloomGradient;
    Ref<ParticleSystem> rainSystem, lightningSystem;
    float rainFactor = 0.f;
    float transitionTime = 5.f;
    Vec2 rainLength{20, 40};  // min, max seconds
    Vec2 rainGap{60, 120};
    Curve rainTransitionCurve = Curve::Constant(0.f);
    Curve fogTransitionCurve = Curve::Constant(0.f);
    Curve lightningLifeCycle = Curve::Constant(0.f), lightningLifeCycle2 = Curve::Constant(0.f);
    float lightningRatio = 0.5f;
    float lightningDuration = 0.5f;
    Color lightningTopColor{1, 1, 1, 1}, lightningBottomColor{1, 1, 1, 1};

    void Awake() override;
    // The start-up step; the game controller runs it again at every new run.
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    int ParticleCount() const { return particleCount; }
    void SetParticleCount(int value);

    void UpdateChangeValue();
    void EvaluateSkyMist(Color& topColor, Color& bottomColor) const;
    void UpdateFogEffect();

    float timeValue() const { return timeValue_; }
    float fogValue() const { return fogValue_; }
    Color fogColor() const { return fogColor_; }
    float lightningValue() const { return lightningValue_; }
    int startUps = 0;
    int flashesStarted = 0;

  private:
    Routine UpdateLightningValue();
    Routine RainCycle();
    float NextRandom();  // in [0, 1]

    float timeValue_ = 0.5f;
    float fogValue_ = 0.f;
    Color fogColor_{0, 0, 0, 1};
    float lightningValue_ = 0.f;
    int particleCount = 0;
    ParticleSystem* rainModule = nullptr;
    ParticleSystem* lightningModule = nullptr;
    RoutineHandle rainCycle_;
    uint32_t rng_ = 0;
    // The fogged layers under this object, found once (inactive ones too) instead of a walk
    // of the whole subtree every frame; found again if one of them goes away.
    std::vector<Ref<FogEffect>> fogEffects_;
    bool fogEffectsFound_ = false;
};

}  // namespace vm
