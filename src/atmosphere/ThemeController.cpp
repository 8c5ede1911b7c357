/*
 * Blends time of day, rain, fog and lightning into the sky material, sprites, particle systems,
 * sound and ambient light. Each frame UpdateChangeValue turns the angle of a rotating axis into
 * timeValue_, which samples the gradients, and mixes in two weather inputs: rainFactor, ramped by
 * the RainCycle routine, and lightningValue_, written by UpdateLightningValue for each flash. Rain
 * strength switches the lightning particles on, and a rise in their count starts a flash. Awake
 * must seed the random state before Start launches the routines that draw from it.
 */
#include "atmosphere/ThemeController.h"

#include <cmath>

#include "atmosphere/FogEffect.h"
#include "atmosphere/SoundManager.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/render/RenderSettings.h"

namespace vm {

void ThemeController::Awake() {
    // The first controller keeps the role; a later one destroys its object and leaves before
    // touching Instance.
    if (Instance && Instance.Get() != this) {
        Destroy(&gameObject());
        return;
    }
    Instance = this;
    // The weather draws from its own sequence, seeded from the game's, so that rain and
    // flashes never shift the cave the seed gives.
    rng_ = static_cast<uint32_t>(Random::CurrentSeed() * 2654435761u) | 1u;
}

void ThemeController::OnDestroy() {
    // A duplicate removed by Awake fails this test, so it cannot reset the light the live
    // controller is setting.
    if (Instance.Get() == this) RenderSettings::ambientLight = Color::White();
}

// A xorshift step: a state of zero would stay zero forever, which the | 1u in Awake rules out.
float ThemeController::NextRandom() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, and dividing by the largest 24-bit value gives 0 to 1
    // with both ends included.
    return static_cast<float>(rng_ >> 8) / static_cast<float>((1u << 24) - 1u);
}

void ThemeController::Start() {
    ++startUps;
    rainModule = rainSystem.Get();
    lightningModule = lightningSystem.Get();
    UpdateChangeValue();
    if (rainModule) rainModule->Play();
    if (lightningModule) lightningModule->Play();
    // One weather cycle whatever the number of run starts: a second one beside the first
    // would ramp the same rainFactor twice as fast, and faster with every run.
    if (rainCycle_) StopRoutine(rainCycle_);
    rainCycle_ = StartRoutine(RainCycle());
    lightningValue_ = 0.f;
}

void ThemeController::Update() {
    UpdateChangeValue();
}

void ThemeController::SetParticleCount(int value) {
    // Only a rise counts as a strike: 2 to 3 starts one flash, 0 to 3 in one frame also just one,
    // and 3 to 2 is merely recorded.
    if (value > particleCount) {
        ++flashesStarted;
        StartRoutine(UpdateLightningValue());
        if (auto* s = SoundManager::Instance.Get()) s->Thunder();
    }
    particleCount = value;
}

void ThemeController::UpdateChangeValue() {
    const float dt = Time::deltaTime;
    float angle = 0.f;
    if (SceneObject* axis = rotationAxis.Get()) {
        Transform& t = axis->transform();
        t.SetLocalRotation(t.localRotation() * Quat::FromZ(rotationRate * dt));
        angle = t.localRotation().ZDegrees();
        if (angle < 0.f) angle += 360.f;
    }
    // Maps the sine to 0..1: 0 degrees gives 0.5, 90 gives 1 and 270 gives 0. Without an axis the
    // angle stays 0, so the time rests at 0.5.
    timeValue_ = (std::sin(angle * 0.017453292f) + 1.f) * 0.5f;

    if (ParticleSystem* l = lightningSystem.Get()) SetParticleCount(l->particleCount());

    Color top = skyTopGradient.Evaluate(timeValue_);
    Color bottom = skyBottomGradient.Evaluate(timeValue_);
    const Color fog = fogGradient.Evaluate(timeValue_);

    if (rainModule) rainModule->rateOverTime = rainTransitionCurve.Evaluate(rainFactor) * 80.f;
    if (auto* s = SoundManager::Instance.Get()) s->SetRainVolume(rainFactor);
    if (lightningModule) lightningModule->SetEmitting(rainFactor > 0.75f);

    fogValue_ = Lerp(0.f, maxFogValue.Evaluate(timeValue_), fogTransitionCurve.Evaluate(rainFactor));
    // Uses bottom before EvaluateSkyMist tints it, so the fog layers don't pick up the lightning
    // colour.
    fogColor_ = Lerp(fog, bottom, fogValue_);

    if (SpriteRenderer* mist = mistRenderer.Get())
        mist->color = Lerp(mistGradient.Evaluate(timeValue_), lightningBottomColor, lightningValue_);

    EvaluateSkyMist(top, bottom);
    if (Material* sky = skyMaterial.get()) {
        sky->SetVector("_TopColor", {top.r, top.g, top.b, top.a});
        sky->SetVector("_BottomColor", {bottom.r, bottom.g, bottom.b, bottom.a});
    }

    if (SpriteRenderer* f = sunFlare.Get()) f->color = sunFlareGradient.Evaluate(timeValue_);
    if (SpriteRenderer* b = sunBloom.Get()) b->color = sunBloomGradient.Evaluate(timeValue_);

    const Color ambient =
        Lerp(ambientLight.Evaluate(timeValue_), fogAmbientLight.Evaluate(timeValue_), fogValue_);
    RenderSettings::ambientLight = Lerp(ambient, lightningBottomColor, lightningValue_);

    UpdateFogEffect();
}

void ThemeController::EvaluateSkyMist(Color& topColor, Color& bottomColor) const {
    Hsv hsv = RgbToHsv(topColor);
    // Fog greys the top colour only: saturation 0.8 at fogValue_ 0.25 becomes 0.6. The flash tint
    // follows, so fog doesn't wash it out.
    hsv.s = Lerp(hsv.s, 0.f, fogValue_);
    topColor = Lerp(HsvToRgb(hsv, 1.f), lightningTopColor, lightningValue_);
    bottomColor = Lerp(bottomColor, lightningBottomColor, lightningValue_);
}

void ThemeController::UpdateFogEffect() {
    if (!fogEffectsFound_) {
        std::vector<FogEffect*> found;
        gameObject().GetComponentsInChildren<FogEffect>(found, true);
        fogEffects_.assign(found.begin(), found.end());
        fogEffectsFound_ = true;
    }
    for (const Ref<FogEffect>& r : fogEffects_) {
        FogEffect* f = r.Get();
        if (!f) {
            fogEffectsFound_ = false;  // a layer was destroyed: look again next frame
            continue;
        }
        if (f->isActiveAndEnabled()) f->UpdateFogColor(fogColor_);
    }
}

Routine ThemeController::UpdateLightningValue() {
    float value = lightningDuration;
    const float r = NextRandom();
    const Curve& animationCurve = r > lightningRatio ? lightningLifeCycle : lightningLifeCycle2;
    while (value > 0.f) {
        // value is the time left, so the curve is read from 0 towards 1: with a duration of 0.5
        // and 0.125 left, it is sampled at 0.75.
        lightningValue_ = animationCurve.Evaluate(1.f - value / lightningDuration);
        value -= Time::deltaTime;
        co_await NextFrame{};
    }
}

Routine ThemeController::RainCycle() {
    for (;;) {
        co_await Seconds{Lerp(rainGap.x, rainGap.y, NextRandom())};
        // The ramp steps slightly past 1, and the one below slightly under 0, so curves reading
        // rainFactor must tolerate both.
        while (rainFactor <= 1.f) {
            rainFactor += Time::deltaTime / transitionTime;
            co_await NextFrame{};
        }
        co_await Seconds{Lerp(rainLength.x, rainLength.y, NextRandom())};
        while (rainFactor >= 0.f) {
            rainFactor -= Time::deltaTime / transitionTime;
            co_await NextFrame{};
        }
    }
}

}  // namespace vm
