// The sound controller on the real game scene (headless), with its levels checked both as
// parameters and in the rendered mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "atmosphere/SoundClips.h"
#include "atmosphere/SoundManager.h"
#include "menus/UIController.h"
#include "platform/app/App.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/UI.h"
#include "support/AudioAnalysis.h"
#include "support/GameHarness.h"
#include "support/TempDir.h"

namespace vm {
namespace {

using test::GameHarness;
using test::HarnessOptions;

class Sound : public ::testing::Test {
  protected:
    void SetUp() override {
        h_ = std::make_unique<GameHarness>(HarnessOptions{});
        h_->Frames(2);
    }
    SoundManager& sm() { return *SoundManager::Instance; }
    float Music(const char* p) { return sm().musicMixer->GetFloat(p); }
    float Sfx(const char* p) { return sm().sfxMixer->GetFloat(p); }
    // Starts mixing the scene into a capture from now on.
    AudioSystem& Listen() {
        if (!audio_) {
            audio_ = h_->scene().EmplaceSystem<AudioSystem>();
            audio_->StartCapture();
        }
        return *audio_;
    }
    // The mix's RMS over the last `seconds`.
    double MixRms(float seconds) {
        const auto& c = audio_->captured();
        const size_t frames = c.size() / 2, n = static_cast<size_t>(seconds * 48000);
        return test::Rms(test::Channel(c, -1, frames - std::min(frames, n)));
    }
    std::unique_ptr<GameHarness> h_;
    AudioSystem* audio_ = nullptr;
};

TEST_F(Sound, FirstLaunchHasBothSwitchesOnAtZeroDecibels) {
    EXPECT_FALSE(Prefs::HasKey("music"));
    EXPECT_FALSE(Prefs::HasKey("sfx"));
    EXPECT_TRUE(sm().musicOn());
    EXPECT_TRUE(sm().sfxOn());
    EXPECT_FLOAT_EQ(Music("MusicVolume"), 0.f);
    EXPECT_FLOAT_EQ(Sfx("SfxVolume"), 0.f);
    // The settings screen's switches are the controller's: on, and they drive the levels.
    SceneObject* music = h_->scene().Find("Menus/settings/music");
    SceneObject* sfx = h_->scene().Find("Menus/settings/sfx");
    ASSERT_TRUE(music && sfx);
    ASSERT_EQ(sm().musicToggle.Get(), music->GetComponent<Toggle>());
    ASSERT_EQ(sm().sfxToggle.Get(), sfx->GetComponent<Toggle>());
    EXPECT_TRUE(sm().musicToggle->isOn);
    EXPECT_TRUE(sm().sfxToggle->isOn);
    sm().sfxToggle->SetIsOn(false);  // as a tap on the settings screen does
    EXPECT_FLOAT_EQ(Sfx("SfxVolume"), -40.f);
    EXPECT_EQ(Prefs::GetInt("sfx", 1), 0);
    EXPECT_FLOAT_EQ(Music("MusicVolume"), 0.f);
}

// The first fade stops where it is; the second goes from there to its own value and never
// back toward the first one's.
TEST_F(Sound, ASecondFadeReplacesTheFirstFromWhereItStopped) {
    sm().MainMenuMusic();
    h_->Seconds(1.5f);
    ASSERT_FLOAT_EQ(Music("MainMenu"), -10.f);
    sm().FadeMain(-40.f, 1.f);
    const float afterFirst = Music("MainMenu");
    EXPECT_NEAR(afterFirst, -10.f - 30.f / 60.f, 1e-3f);
    sm().FadeMain(-10.f, 1.f);
    EXPECT_NEAR(Music("MainMenu"), afterFirst + (-10.f - afterFirst) / 60.f, 1e-3f);
    float last = Music("MainMenu");
    for (int i = 0; i < 70; ++i) {
        h_->Frames(1);
        const float v = Music("MainMenu");
        ASSERT_GE(v, last - 1e-5f) << i;
        last = v;
    }
    EXPECT_FLOAT_EQ(last, -10.f);
}

// The factor is fixed at the start: at 1/60 s frames a one-second fade ends after 60
// frames on its value exactly; a zero-second fade is there at once.
TEST_F(Sound, FadesEndOnTheirValue) {
    sm().FadeInGame(-40.f, 1.f);
    h_->Seconds(1.2f);
    sm().FadeInGame(5.f, 1.f);
    h_->Frames(30);
    EXPECT_NEAR(Music("InGame"), -40.f + 45.f * 31.f / 60.f, 0.01f);
    h_->Frames(31);
    EXPECT_FLOAT_EQ(Music("InGame"), 5.f);
    sm().FadeInGame(-40.f, 0.f);
    EXPECT_FLOAT_EQ(Music("InGame"), -40.f);
    // The revive offer's five-second fade, replaced half way by the run's music.
    sm().InGameMusic();
    h_->Seconds(1.1f);
    sm().FadeInGame(-40.f, 5.f);
    h_->Seconds(2.5f);
    EXPECT_NEAR(Music("InGame"), 5.f - 45.f * 0.5f, 0.5f);
    sm().InGameMusic();
    h_->Seconds(1.1f);
    EXPECT_FLOAT_EQ(Music("InGame"), 5.f);
}

TEST_F(Sound, RainVolumeFollowsTheFactorClamped) {
    struct Case {
        float factor, db;
    } cases[] = {{0.5f, -20.f}, {0.f, -40.f},   {1.f, 0.f},
                 {1.7f, 0.f},   {-0.3f, -40.f}, {0.25f, -30.f}};
    for (const Case& c : cases) {
        sm().SetRainVolume(c.factor);
        EXPECT_FLOAT_EQ(Sfx("RainVolume"), c.db) << c.factor;
    }
}

TEST_F(Sound, EnginePitchIsOneAndAHalfAtFullValue) {
    struct Case {
        float value, pitch;
    } cases[] = {{0.f, 1.f}, {1.f, 1.5f}, {0.5f, 1.25f}};
    for (const Case& c : cases) {
        sm().SetRocketEnginePitch(c.value);
        EXPECT_FLOAT_EQ(sm().rocketEngine->pitch, c.pitch) << c.value;
    }
}

int CountRoots(Scene& scene, const char* name) {
    int n = 0;
    for (SceneObject* o : scene.roots()) n += o->name() == name;
    return n;
}

// Lightning in quick succession: one thunder object each, each gone ten seconds after it
// was made; blasts the same.
TEST_F(Sound, ThunderAndBlastObjectsGoTenSecondsAfterCreation) {
    struct Case {
        const char* name;
        void (SoundManager::*make)();
    } cases[] = {{"ThunderSound(Clone)", &SoundManager::Thunder},
                 {"BlastSound(Clone)", &SoundManager::Blast}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double t0 = Time::time;
        for (int k = 0; k < 3; ++k) {
            (sm().*c.make)();
            h_->Frames(15);
        }
        EXPECT_EQ(CountRoots(h_->scene(), c.name), 3);
        auto at = [&](double t) { h_->RunUntil([&] { return Time::time >= t0 + t; }, 2000); };
        at(9.95);
        EXPECT_EQ(CountRoots(h_->scene(), c.name), 3);
        at(10.05);
        EXPECT_EQ(CountRoots(h_->scene(), c.name), 2);
        at(10.3);
        EXPECT_EQ(CountRoots(h_->scene(), c.name), 1);
        at(10.55);
        EXPECT_EQ(CountRoots(h_->scene(), c.name), 0);
    }
}

TEST_F(Sound, AButtonPressClicks) {
    SceneObject* o = h_->scene().CreateObject("SomeButton");
    auto* b = o->AddComponent<Button>();
    int clicks = 0;
    b->onClick.Add([&] { ++clicks; });
    h_->Frames(1);
    ASSERT_FALSE(sm().uiClick->isPlaying());
    b->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(sm().uiClick->isPlaying());
    b->interactable = false;
    h_->Seconds(0.5f);
    b->Click();
    EXPECT_FALSE(sm().uiClick->isPlaying());
}

// From the rendered mix: at start-up, on the home screen, both pieces play and the menu
// theme is heard; once a run starts the in-game track is.
TEST(SoundFlow, TheMenuThemeDominatesInMenusAndTheTrackInARun) {
    HarnessOptions o;
    o.startGame = false;
    GameHarness h(o);
    auto* audio = h.scene().EmplaceSystem<AudioSystem>();
    audio->StartCapture();
    SoundManager& sm = *SoundManager::Instance;
    h.Seconds(1.5f);
    ASSERT_EQ(UIController::Instance->UIStateProperty(), UIState::main);
    auto m0 = audio->MeterOf(*sm.mainMenuSound), g0 = audio->MeterOf(*sm.inGameMusic);
    h.Seconds(2.f);
    double menu = AudioSystem::Rms(m0, audio->MeterOf(*sm.mainMenuSound));
    double game = AudioSystem::Rms(g0, audio->MeterOf(*sm.inGameMusic));
    EXPECT_GT(menu, 0.03);
    EXPECT_GT(menu, 10 * game);  // 20 dB and more
    EXPECT_GT(game, 0.0);        // both play at start-up

    UIController::Instance->StartGameSkippingTutorial();
    h.Seconds(1.8f);
    ASSERT_NE(h.rocket(), nullptr);
    m0 = audio->MeterOf(*sm.mainMenuSound);
    g0 = audio->MeterOf(*sm.inGameMusic);
    h.Seconds(2.f);
    menu = AudioSystem::Rms(m0, audio->MeterOf(*sm.mainMenuSound));
    game = AudioSystem::Rms(g0, audio->MeterOf(*sm.inGameMusic));
    EXPECT_GT(game, 0.05);
    EXPECT_GT(game, 10 * menu);
    // The mix is mostly the track (the engine and the dry rain add a little).
    const auto& c = audio->captured();
    EXPECT_NEAR(test::Rms(test::Channel(c, -1, c.size() / 2 - 96000)), game, game * 0.5);
}

// Pausing sends both mixers to -40 dB: what is rendered is a hundredth of the amplitude,
// which at the game's levels is near silence. Losing the focus pauses so.
TEST_F(Sound, APausedGameRendersSilence) {
    AudioSystem& audio = Listen();
    h_->Seconds(1.5f);
    auto g0 = audio.MeterOf(*sm().inGameMusic);
    h_->Seconds(1.f);
    const double playing = MixRms(1.f);
    const double track = AudioSystem::Rms(g0, audio.MeterOf(*sm().inGameMusic));
    ASSERT_GT(playing, 0.05);
    App::SetFocused(false);
    h_->Frames(3);
    EXPECT_FLOAT_EQ(Music("MusicVolume"), -40.f);
    EXPECT_FLOAT_EQ(Sfx("SfxVolume"), -40.f);
    g0 = audio.MeterOf(*sm().inGameMusic);
    h_->Seconds(1.f);
    EXPECT_NEAR(AudioSystem::Rms(g0, audio.MeterOf(*sm().inGameMusic)) / track, 0.01, 0.004);
    EXPECT_LT(MixRms(1.f), playing * 0.015);
    EXPECT_LT(test::Peak(test::Channel(audio.captured(), 0, audio.captured().size() / 2 - 48000)),
              0.01f);
    App::SetFocused(true);
    h_->Seconds(0.5f);
    EXPECT_GT(MixRms(0.4f), playing * 0.5);
}

// Music off, from the rendered mix: the music falls to a hundredth of its amplitude while
// the effects (the engine) keep theirs; sound effects off does the same the other way.
TEST_F(Sound, TheSwitchesActOnTheirOwnMixerOnly) {
    AudioSystem& audio = Listen();
    h_->Seconds(1.5f);
    auto level = [&](AudioSource& s) {
        const auto m = audio.MeterOf(s);
        h_->Seconds(0.5f);
        return AudioSystem::Rms(m, audio.MeterOf(s));
    };
    const double track = level(*sm().inGameMusic), engine = level(*sm().rocketEngine);
    ASSERT_GT(track, 0.03);
    ASSERT_GT(engine, 0.01);
    sm().musicToggle->SetIsOn(false);
    h_->Frames(2);
    EXPECT_NEAR(level(*sm().inGameMusic) / track, 0.01, 0.004);
    EXPECT_NEAR(level(*sm().rocketEngine) / engine, 1.0, 0.1);
    sm().musicToggle->SetIsOn(true);
    sm().sfxToggle->SetIsOn(false);
    h_->Frames(2);
    EXPECT_NEAR(level(*sm().rocketEngine) / engine, 0.01, 0.004);
    EXPECT_GT(level(*sm().inGameMusic) / track, 0.5);
}

// The switches, bound to toggles: stored, and read back by the next start.
class SoundSwitches : public ::testing::Test {
  protected:
    struct Rig {
        std::unique_ptr<Scene> scene = std::make_unique<Scene>();
        SoundManager* sm = nullptr;
        Toggle* music = nullptr;
        Toggle* sfx = nullptr;
    };
    static Rig Make() {
        Rig r;
        SoundManager::Instance.Reset();
        r.music = r.scene->CreateObject("MusicToggle")->AddComponent<Toggle>();
        r.sfx = r.scene->CreateObject("SfxToggle")->AddComponent<Toggle>();
        SceneObject* o = r.scene->CreateObject("SoundManager");
        o->SetActive(false);
        r.sm = o->AddComponent<SoundManager>();
        r.sm->musicMixer = AudioMixer::Create("Music");
        for (const char* p : {"MusicVolume", "InGame", "MainMenu"})
            r.sm->musicMixer->AddParameter(p, 0);
        r.sm->sfxMixer = AudioMixer::Create("Effects");
        for (const char* p : {"SfxVolume", "RainVolume"}) r.sm->sfxMixer->AddParameter(p, 0);
        r.sm->musicToggle = r.music;
        r.sm->sfxToggle = r.sfx;
        o->SetActive(true);
        r.scene->Frame(1.f / 60.f);
        return r;
    }
    test::TempDir dir_;
};

TEST_F(SoundSwitches, MusicOffSurvivesARestart) {
    {
        Rig r = Make();
        EXPECT_TRUE(r.music->isOn);
        EXPECT_TRUE(r.sfx->isOn);
        r.music->SetIsOn(false);
        EXPECT_EQ(Prefs::GetInt("music", 1), 0);
        EXPECT_FLOAT_EQ(r.sm->musicMixer->GetFloat("MusicVolume"), -40.f);
        EXPECT_FLOAT_EQ(r.sm->sfxMixer->GetFloat("SfxVolume"), 0.f);
    }
    Prefs::Reload();
    Rig r = Make();
    EXPECT_FALSE(r.music->isOn);
    EXPECT_TRUE(r.sfx->isOn);
    EXPECT_FLOAT_EQ(r.sm->musicMixer->GetFloat("MusicVolume"), -40.f);
    EXPECT_FLOAT_EQ(r.sm->sfxMixer->GetFloat("SfxVolume"), 0.f);
    // Pause and resume leave the stored switches alone.
    r.sm->PauseAudio();
    EXPECT_FLOAT_EQ(r.sm->sfxMixer->GetFloat("SfxVolume"), -40.f);
    r.sm->ResumeAudio();
    EXPECT_FLOAT_EQ(r.sm->sfxMixer->GetFloat("SfxVolume"), 0.f);
    EXPECT_FLOAT_EQ(r.sm->musicMixer->GetFloat("MusicVolume"), -40.f);
    EXPECT_EQ(Prefs::GetInt("music", 1), 0);
    r.sfx->SetIsOn(false);
    EXPECT_EQ(Prefs::GetInt("sfx", 1), 0);
    EXPECT_FLOAT_EQ(r.sm->sfxMixer->GetFloat("SfxVolume"), -40.f);
}

// The engine clip through the mixer: its fundamental moves with the pitch.
TEST(SoundEngine, PitchOneAndAHalfRaisesTheFundamentalByHalf) {
    test::TempDir dir;
    Scene scene;
    auto* audio = scene.EmplaceSystem<AudioSystem>();
    audio->StartCapture();
    SoundManager* sm = scene.CreateObject("Sound")->AddComponent<SoundManager>();
    auto* engine = scene.CreateObject("Engine")->AddComponent<AudioSource>();
    engine->clip = GameSoundClips().engine;
    engine->loop = true;
    sm->rocketEngine = engine;
    engine->Play();
    double f[2];
    for (int k = 0; k < 2; ++k) {
        sm->SetRocketEnginePitch(static_cast<float>(k));
        for (int i = 0; i < 40; ++i) scene.Frame(1.f / 60.f);
        const auto& c = audio->captured();
        f[k] = test::Fundamental(test::Channel(c, 0, c.size() / 2 - 24000), 48000, 40, 200);
    }
    EXPECT_NEAR(f[0], kEngineFundamental, 1.0);
    EXPECT_NEAR(f[1] / f[0], 1.5, 0.015);
}

// Every clip is stored as 16-bit samples; none may reach the ends of its stored range
// (that would be a clipped peak), and none may be so quiet it uses only a few steps.
TEST(SoundClips, EveryClipIsCompactAndUnclipped) {
    const SoundClips& c = GameSoundClips();
    for (const auto& clip :
         {c.click, c.engine, c.rain, c.mainMenu, c.blast, c.destroyed, c.thunder, c.inGame}) {
        SCOPED_TRACE(clip->name());
        clip->BakeAll();
        ASSERT_TRUE(clip->compact());
        int peak = 0;
        for (size_t i = 0; i < clip->frames() * clip->channels(); ++i)
            peak = std::max(peak, std::abs(int(clip->data16()[i])));
        EXPECT_LT(peak, 32767);
        EXPECT_GT(peak, 32767 / 16);
    }
}

// Every loop joins its end to its start with no step larger than its ordinary ones (the
// 99.9th percentile of its steps).
TEST(SoundLoops, LoopPointsHaveNoClickAndTheMusicKeepsTime) {
    const SoundClips& c = GameSoundClips();
    for (const auto& clip : {c.mainMenu, c.inGame, c.rain, c.engine}) {
        SCOPED_TRACE(clip->name());
        clip->BakeAll();
        const int ch = clip->channels();
        const size_t n = clip->frames();
        for (int k = 0; k < ch; ++k) {
            std::vector<float> steps;
            for (size_t i = 1; i < n; ++i)
                steps.push_back(std::fabs(clip->Sample(i, k) - clip->Sample(i - 1, k)));
            std::sort(steps.begin(), steps.end());
            const float ordinary = steps[steps.size() * 999 / 1000];
            const float seam = std::fabs(clip->Sample(0, k) - clip->Sample(n - 1, k));
            EXPECT_LE(seam, ordinary) << "channel " << k;
        }
    }
    EXPECT_GE(c.mainMenu->length(), 30.f);
    EXPECT_GE(c.inGame->length(), 30.f);

    // And the music keeps time: the onsets of the in-game track repeat every beat at 128 a
    // minute, the menu theme's every bar of four beats at 80.
    auto period = [](const AudioClip& clip, double lo, double hi) {
        constexpr size_t hop = 240;  // 5 ms
        std::vector<double> env, onset;
        for (size_t a = 0; a + hop <= clip.frames(); a += hop) {
            double e = 0;
            for (size_t i = a; i < a + hop; ++i) {
                const double x = clip.Sample(i, 0) + clip.Sample(i, 1);
                e += x * x;
            }
            env.push_back(std::sqrt(e / hop));
        }
        for (size_t i = 1; i < env.size(); ++i) onset.push_back(std::max(0.0, env[i] - env[i - 1]));
        size_t best = 0;
        double top = -1;
        for (size_t lag = size_t(lo * 200); lag <= size_t(hi * 200); ++lag) {
            double s = 0;
            for (size_t i = 0; i + lag < onset.size(); ++i) s += onset[i] * onset[i + lag];
            if (s > top) top = s, best = lag;
        }
        return best / 200.0;
    };
    EXPECT_NEAR(period(*c.inGame, 0.3, 0.8), 60.0 / 128, 0.006);
    EXPECT_NEAR(period(*c.mainMenu, 2.0, 4.0), 4 * 60.0 / 80, 0.006);
}

}  // namespace
}  // namespace vm
