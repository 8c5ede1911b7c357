// The atmosphere and effects as the game builds them (assets/theme.json, the rocket's
// engine): what rain does to the sun and the moon, the engine's flame and the pickup
// sparkle, frame by frame in the real scene.
#include <gtest/gtest.h>

#include <algorithm>

#include "atmosphere/ThemeController.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Renderers.h"
#include "run/PlayerMovement.h"
#include "support/GameHarness.h"

namespace vm {
namespace {

TEST(AtmosphereInGame, RainVeilsTheSunAndMoonAndDryWeatherLeavesThemAsTheThemeSays) {
    test::GameHarness h;
    ThemeController* theme = ThemeController::Instance.Get();
    ASSERT_NE(theme, nullptr);
    SpriteRenderer* flare = theme->sunFlare.Get();
    SpriteRenderer* bloom = theme->sunBloom.Get();
    ASSERT_TRUE(flare && bloom);
    SceneObject* moonDisc =
        h.scene().Find("Main Camera/BackGround/ThemeController/RotationAxis/Moon/Disc");
    ASSERT_NE(moonDisc, nullptr);
    auto* moon = moonDisc->GetComponent<SpriteRenderer>();
    ASSERT_NE(moon, nullptr);

    // The weather waits in its first dry spell for a minute or more: rainFactor holds what
    // is written here.
    theme->rainFactor = 0.f;
    h.Frames(2);
    const Color flareDry = theme->sunFlareGradient.Evaluate(theme->timeValue());
    EXPECT_EQ(flare->color, flareDry) << "dry weather: the flare as its gradient gives it";
    EXPECT_EQ(bloom->color, theme->sunBloomGradient.Evaluate(theme->timeValue()));
    const float moonDry = moon->color.a;

    theme->rainFactor = 1.f;
    h.Frames(2);
    const Color flareWet = theme->sunFlareGradient.Evaluate(theme->timeValue());
    const Color bloomWet = theme->sunBloomGradient.Evaluate(theme->timeValue());
    // Full rain leaves a faint trace of the sun and moon behind the clouds, its colour kept.
    EXPECT_LT(flare->color.a, flareWet.a * 0.1f);
    EXPECT_LT(bloom->color.a, bloomWet.a * 0.1f + 1e-6f);
    EXPECT_LT(moon->color.a, moonDry * 0.1f);
    EXPECT_FLOAT_EQ(flare->color.r, flareWet.r);
    EXPECT_FLOAT_EQ(flare->color.g, flareWet.g);
    EXPECT_FLOAT_EQ(flare->color.b, flareWet.b);

    // Halfway through a ramp the veil is halfway too.
    theme->rainFactor = 0.5f;
    h.Frames(1);
    const float share = std::clamp(theme->fogTransitionCurve.Evaluate(0.5f), 0.f, 1.f);
    const float halfAlpha = theme->sunFlareGradient.Evaluate(theme->timeValue()).a;
    EXPECT_NEAR(flare->color.a, halfAlpha * (1.f - 0.95f * share), 1e-4f);

    // And when the rain has passed, the sun is back whole.
    theme->rainFactor = 0.f;
    h.Frames(1);
    EXPECT_EQ(flare->color, theme->sunFlareGradient.Evaluate(theme->timeValue()));
}

TEST(AtmosphereInGame, TheEngineFlameLicksWhileFlyingAndHoldsStillWhenPaused) {
    test::GameHarness h;
    h.Frames(5);
    SceneObject* rocket = h.rocketObject();
    ASSERT_NE(rocket, nullptr);
    SceneObject* tongue = rocket->Find("EngineFlame/Tongue");
    ASSERT_NE(tongue, nullptr);
    auto* fire = tongue->GetComponent<SpriteRenderer>();
    ASSERT_NE(fire, nullptr);
    EXPECT_FALSE(fire->receivesAmbient) << "fire makes its own light, by night too";
    EXPECT_FALSE(fire->material && fire->material->additive)
        << "painted, so it stays orange on a pale sky";

    float shortest = 1e9f, longest = 0.f;
    for (int i = 0; i < 60; ++i) {
        h.Frames(1);
        shortest = std::min(shortest, fire->size.x);
        longest = std::max(longest, fire->size.x);
    }
    EXPECT_GT(longest, shortest * 1.15f) << "the flame's length changes as it flickers";
    EXPECT_GT(shortest, 0.f);

    Time::timeScale = 0.f;  // paused: game time stands still
    h.Frames(1);
    const Vec2 held = fire->size;
    h.Frames(10);
    EXPECT_EQ(fire->size, held);
    Time::timeScale = 1.f;
}

TEST(AtmosphereInGame, EveryCollectedAuraSparklesOnTheRocketAndTheSparkleGoes) {
    test::GameHarness h;
    h.Frames(2);
    auto sparkles = [&h] {
        int n = 0;
        if (SceneObject* r = h.rocketObject())
            for (Transform* c : r->transform().children())
                n += c->gameObject().name() == "auraCollected(Clone)";
        return n;
    };
    PlayerMovement* pm = h.rocket();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(sparkles(), 0);
    pm->OnAuraCollected.Raise(1);
    pm->OnAuraCollected.Raise(1);
    h.Frames(1);
    EXPECT_EQ(sparkles(), 2) << "one sparkle per aura, riding on the rocket";
    h.Seconds(1.2f);
    EXPECT_EQ(sparkles(), 0) << "each goes a second after it came";
}

}  // namespace
}  // namespace vm
