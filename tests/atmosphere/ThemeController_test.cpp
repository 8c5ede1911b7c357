/*
 * Steps a theme controller through days, rain and lightning and checks what it writes to the sky
 * material, the ambient light, the fog layers, the particle systems and the rain's volume. The
 * fixture gives it gradients that ignore the time of day and simple curves, so expected values can
 * be worked out by hand. With the rain gap set very long, a test can write the rain factor itself,
 * run a frame and read the results; the cycle tests shorten the gap instead. Lightning is driven
 * by the particle count, either set directly or raised by emitting a bolt.
 */
#include "atmosphere/ThemeController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "atmosphere/FogEffect.h"
#include "atmosphere/SoundManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/render/RenderSettings.h"

using namespace vm;

namespace {

// The same colour at both ends, so the time of day drops out of every comparison.
Gradient Flat(Color c) {
    return Gradient({{c, 0.f}, {c, 1.f}}, {{c.a, 0.f}});
}

// Records the fog colour it is handed.
class FogProbe : public FogEffect {
  public:
    Color last{0, 0, 0, 0};
    int calls = 0;
    void UpdateFogColor(Color c) override {
        last = c;
        ++calls;
    }
};

// A theme controller with distinct colours everywhere, a rain and a lightning system, and
// a sound manager that counts thunder.
struct Theme : ::testing::Test {
    Scene scene;
    SoundManager* sound = nullptr;
    int thunders = 0;  // thunder objects made
    ThemeController* theme = nullptr;
    SceneObject* axis = nullptr;
    ParticleSystem* rain = nullptr;
    ParticleSystem* lightning = nullptr;
    const Color top{0.2f, 0.4f, 0.9f, 1}, bottom{0.9f, 0.6f, 0.3f, 1}, fog{0.3f, 0.8f, 0.5f, 1},
        ambient{0.7f, 0.6f, 0.5f, 1}, fogAmbient{0.1f, 0.2f, 0.3f, 1};

    void SetUp() override {
        // The clock is static and would otherwise carry over from the test before.
        Time::Reset();
        sound = scene.CreateObject("SoundManager")->AddComponent<SoundManager>();
        sound->sfxMixer = AudioMixer::Create("Effects");
        sound->sfxMixer->AddParameter("RainVolume", -40.f);
        // The builder runs for each thunder object made from the template, which is what makes the
        // count.
        sound->thunderSound = Template{"Thunder", [this](SceneObject&) { ++thunders; }};
        SceneObject* o = scene.CreateObject("Theme");
        // Kept inactive until everything is wired, as the start-up step already uses these fields.
        o->SetActive(false);
        theme = o->AddComponent<ThemeController>();
        axis = scene.CreateObject("Axis", o);
        rain = scene.CreateObject("Rain", o)->AddComponent<ParticleSystem>();
        rain->playOnAwake = false;
        lightning = scene.CreateObject("Lightning", o)->AddComponent<ParticleSystem>();
        lightning->playOnAwake = false;
        // With a zero rate the system releases no bolts of its own while it emits, so the tests
        // decide when the count rises.
        lightning->rateOverTime = 0;
        theme->rotationAxis = axis;
        // Degrees per second: 360 / 6 makes a day of 60 seconds.
        theme->rotationRate = 6.f;
        theme->skyMaterial = std::make_shared<Material>("sky");
        theme->skyTopGradient = Flat(top);
        theme->skyBottomGradient = Flat(bottom);
        theme->fogGradient = Flat(fog);
        // The fog value at full rain is therefore 0.8 at any hour.
        theme->maxFogValue = Curve::Constant(0.8f);
        theme->ambientLight = Flat(ambient);
        theme->fogAmbientLight = Flat(fogAmbient);
        theme->rainSystem = rain;
        theme->lightningSystem = lightning;
        theme->rainGap = {1000, 1000};  // no weather change unless a test asks for it
        // Straight lines from 0 to 1, so a rain factor within that range passes through unchanged.
        theme->rainTransitionCurve = Curve::Linear(0, 0, 1, 1);
        theme->fogTransitionCurve = Curve::Linear(0, 0, 1, 1);
        theme->lightningDuration = 0.5f;
        // Two different constants, so the value during a flash tells which of the curves it uses.
        theme->lightningLifeCycle = Curve::Constant(0.3f);
        theme->lightningLifeCycle2 = Curve::Constant(0.9f);
        theme->lightningTopColor = {1, 1, 1, 1};
        theme->lightningBottomColor = {0.8f, 0.85f, 1, 1};
        o->SetActive(true);
    }
    // The ambient light is global and outlives the scene; white is put back for the tests that
    // follow.
    void TearDown() override { RenderSettings::ambientLight = Color::White(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(1.f / 60.f);
    }
};

::testing::AssertionResult Same(Color a, Color b) {
    if (std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f &&
        std::fabs(a.b - b.b) < 1e-4f && std::fabs(a.a - b.a) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a
                                         << ") vs (" << b.r << ", " << b.g << ", " << b.b << ", "
                                         << b.a << ")";
}

Color AsColor(Vec4 v) {
    return {v.x, v.y, v.z, v.w};
}

}  // namespace

TEST_F(Theme, ADayOfSixtySecondsPeaksAtAQuarterAndBottomsOutAtThreeQuarters) {
    Frames(1);  // the start-up step turns the axis by nothing yet
    // The value is 0.5 + 0.5 * sin(angle), with the factor turning degrees into radians. One frame
    // is 0.1 degrees, worth less than 0.001 here, so the tolerance covers a first step that does
    // not turn the axis.
    EXPECT_NEAR(theme->timeValue(), 0.5f + 0.5f * std::sin(6.f / 60.f * 0.017453292f), 1e-3f);
    // 15 s at 6 degrees a second is 90 degrees, the top of the sine; 45 s gives 270, its bottom.
    // The curve is flat there, so a frame's lag hardly shows and the tolerance can be tighter than
    // at the half-way points.
    Frames(15 * 60 - 1);  // 15 s from angle 0
    EXPECT_NEAR(theme->timeValue(), 1.f, 1e-4f);
    Frames(30 * 60);  // 45 s
    EXPECT_NEAR(theme->timeValue(), 0.f, 1e-4f);
    Frames(15 * 60);  // a whole day: back to the start
    EXPECT_NEAR(theme->timeValue(), 0.5f, 1e-3f);
    // Paused time stands still.
    const float before = theme->timeValue();
    for (int i = 0; i < 30; ++i) scene.Frame(0.f);
    EXPECT_FLOAT_EQ(theme->timeValue(), before);
}

TEST_F(Theme, LightningIsEmittedOnlyAboveThreeQuartersOfRain) {
    Frames(1);
    struct Case {
        float rainFactor;
        bool lightning;
        float dropsPerSecond;
    };
    // Drops are 80 times the factor held to 0..1, so 0.75 gives 60 and 1.02 still gives 80.
    // Lightning needs strictly more than 0.75. The last case matters because a ramp ends slightly
    // above 1.
    for (Case c : {Case{0.f, false, 0.f}, Case{0.75f, false, 60.f}, Case{0.7501f, true, 60.008f},
                   Case{1.02f, true, 80.f}}) {
        SCOPED_TRACE(c.rainFactor);
        theme->rainFactor = c.rainFactor;
        Frames(1);
        EXPECT_EQ(lightning->emitting(), c.lightning);
        EXPECT_NEAR(rain->rateOverTime, c.dropsPerSecond, 1e-2f);
        EXPECT_FLOAT_EQ(sound->sfxMixer->GetFloat("RainVolume"),
                        -40.f + 40.f * std::clamp(c.rainFactor, 0.f, 1.f));
    }
}

TEST_F(Theme, DryWeatherLeavesSkyFogAndAmbientAtTheirGradients) {
    theme->rainFactor = 0.f;
    Frames(3);
    EXPECT_FLOAT_EQ(theme->fogValue(), 0.f);
    EXPECT_TRUE(Same(AsColor(theme->skyMaterial->GetVector("_TopColor")), top));
    EXPECT_TRUE(Same(AsColor(theme->skyMaterial->GetVector("_BottomColor")), bottom));
    EXPECT_TRUE(Same(theme->fogColor(), fog));
    EXPECT_TRUE(Same(RenderSettings::ambientLight, ambient));

    // Full rain: the top turns grey, the fog nears the sky's bottom, ambient the fog's.
    theme->rainFactor = 1.f;
    Frames(1);
    EXPECT_FLOAT_EQ(theme->fogValue(), 0.8f);
    const Hsv grey = RgbToHsv(AsColor(theme->skyMaterial->GetVector("_TopColor")));
    // Only the saturation drops, to a fifth: the top's 0.7 / 0.9 = 0.778 becomes about 0.156,
    // while the brightness stays 0.9.
    EXPECT_NEAR(grey.s, RgbToHsv(top).s * 0.2f, 1e-4f);
    EXPECT_NEAR(grey.v, RgbToHsv(top).v, 1e-4f);
    // In red, 0.3 + (0.9 - 0.3) * 0.8 = 0.78.
    EXPECT_TRUE(Same(theme->fogColor(), Lerp(fog, bottom, 0.8f)));
    EXPECT_TRUE(Same(RenderSettings::ambientLight, Lerp(ambient, fogAmbient, 0.8f)));
}

TEST_F(Theme, EveryRiseOfTheLightningCountFlashesAndThunders) {
    Frames(1);
    const int before = thunders;
    // From 0, the steps to 1 and to 2 are rises; the repeated 1 is not, hence two flashes from
    // three calls.
    for (int n : {1, 1, 2}) theme->SetParticleCount(n);
    EXPECT_EQ(theme->flashesStarted, 2);
    EXPECT_EQ(thunders, before + 2);
    // A fall starts nothing but lowers the count to compare with, so the next bolt is a rise
    // again.
    theme->SetParticleCount(0);
    EXPECT_EQ(theme->ParticleCount(), 0);
    EXPECT_EQ(theme->flashesStarted, 2);
    EXPECT_EQ(thunders, before + 2);

    // Through the particle system itself: a new bolt flashes the sky and the ambient light,
    // and the flash ends when its curve does.
    theme->lightningLifeCycle = theme->lightningLifeCycle2 =
        Curve({{0, 0, 0, 0}, {0.2f, 1, 0, 0}, {1, 0, 0, 0}});
    lightning->startLifetime = 0.1f;
    lightning->Emit(1);
    Frames(7);  // 0.1 s of a 0.5 s flash: near its peak
    EXPECT_EQ(theme->flashesStarted, 3);
    EXPECT_GT(theme->lightningValue(), 0.5f);
    const Color sky = AsColor(theme->skyMaterial->GetVector("_BottomColor"));
    EXPECT_GT(sky.b, bottom.b + 0.2f);
    // 47 frames since the bolt make about 0.78 s, well past the flash's 0.5 s.
    Frames(40);
    EXPECT_NEAR(theme->lightningValue(), 0.f, 0.05f);
    EXPECT_TRUE(Same(RenderSettings::ambientLight,
                     Lerp(ambient, theme->lightningBottomColor, theme->lightningValue())));
}

TEST_F(Theme, LightningRatioPicksTheFlashShape) {
    Frames(1);
    struct Case {
        float ratio;
        float value;  // the constant of the curve every flash must use
    };
    // At the ends of the ratio the choice is certain: 1 means the second curve, 0 the first.
    // Twenty flashes are run for each because a single one could match by chance.
    for (Case c : {Case{1.f, 0.9f}, Case{0.f, 0.3f}}) {
        theme->lightningRatio = c.ratio;
        for (int flash = 0; flash < 20; ++flash) {
            // Counted up from the present value, since only a rise starts a flash.
            theme->SetParticleCount(theme->ParticleCount() + 1);
            Frames(1);
            ASSERT_FLOAT_EQ(theme->lightningValue(), c.value) << "ratio " << c.ratio;
            Frames(40);  // the flash ends before the next
        }
    }
}

TEST_F(Theme, RestartsKeepOneRainCycle) {
    // No gap and a very long rain: the ramp begins at once, and nothing turns it back during the
    // test.
    theme->rainGap = {0, 0};
    theme->rainLength = {1000, 1000};
    theme->transitionTime = 10.f;
    Frames(1);
    // Starting again must replace the running cycle. If each start added one, ten of them would
    // raise the factor together and it would gain about 1 in the second measured below.
    for (int i = 0; i < 9; ++i) theme->Start();  // nine run starts
    EXPECT_EQ(theme->startUps, 10);
    const float before = theme->rainFactor;
    Frames(60);  // one second: a tenth of a ramp, not ten tenths
    EXPECT_NEAR(theme->rainFactor - before, 0.1f, 0.01f);
    // The ramp stops just past 1 and holds there for the rain's length.
    Frames(60 * 10);
    EXPECT_GT(theme->rainFactor, 1.f);
    // A frame adds (1/60) / 10 = 1/600, and the ramp ends with the step that passes 1, so it can
    // overshoot by one step at most.
    EXPECT_LT(theme->rainFactor, 1.f + 1.f / 600.f + 1e-5f);
}

TEST_F(Theme, TheWholeCycleRunsWetAndDryAgain) {
    theme->rainGap = {1, 2};
    theme->rainLength = {1, 2};
    theme->transitionTime = 1.f;
    bool wet = false, dryAgain = false;
    // Eight seconds are enough for the longest draw: a gap of 2, a ramp of 1, rain for 2 and a
    // ramp down of 1 make 6.
    for (int i = 0; i < 60 * 8; ++i) {
        Frames(1);
        if (theme->rainFactor > 1.f) wet = true;
        // Counts only after the wet phase; a factor below 0 is the last step of the ramp down.
        if (wet && theme->rainFactor < 0.f) dryAgain = true;
        ASSERT_GE(theme->rainFactor, -1.f / 60.f - 1e-5f);
        ASSERT_LE(theme->rainFactor, 1.f + 1.f / 60.f + 1e-5f);
    }
    EXPECT_TRUE(wet);
    EXPECT_TRUE(dryAgain);
}

TEST_F(Theme, FogColourReachesEveryActiveFoggedLayerBelowIt) {
    // The probes sit two levels below the controller, so a search of its direct children alone
    // would miss them. They are added before the first frame, in time for the start-up step.
    SceneObject* group = scene.CreateObject("Layers", &theme->gameObject());
    auto* nested = scene.CreateObject("Near", group)->AddComponent<FogProbe>();
    auto* off = scene.CreateObject("Off", group)->AddComponent<FogProbe>();
    off->SetEnabled(false);
    auto* outside = scene.CreateObject("Elsewhere")->AddComponent<FogProbe>();
    Frames(2);
    EXPECT_EQ(nested->calls, 3);  // the start-up step and two frames
    EXPECT_TRUE(Same(nested->last, theme->fogColor()));
    EXPECT_EQ(off->calls, 0);
    EXPECT_EQ(outside->calls, 0);
}

// The first controller runs a frame beforehand, so it already holds the instance when the second
// appears.
TEST_F(Theme, ASecondControllerRemovesItself) {
    Frames(1);
    // A Ref turns false once its object is destroyed, where a raw pointer could not be tested
    // after the frame.
    Ref<SceneObject> second = scene.CreateObject("Theme2");
    second->AddComponent<ThemeController>();
    Frames(1);
    EXPECT_EQ(ThemeController::Instance.Get(), theme);
    EXPECT_FALSE(second);
}
