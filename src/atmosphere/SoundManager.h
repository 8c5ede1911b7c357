#pragma once
// The game's sound: the two pieces of music and their cross-fades, the rain loop, the
// one-shot thunder and blast objects, the rocket engine's pitch, and the music and effects
// switches (stored preferences "music" and "sfx"). Every level is a named decibel
// parameter on one of the two mixers.
#include <memory>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Template.h"

namespace vm {

class Toggle;

class SoundManager : public Component {
  public:
    static inline Ref<SoundManager> Instance;

    // Exposes "MusicVolume", "InGame" and "MainMenu".
    std::shared_ptr<AudioMixer> musicMixer;
    // Exposes "SfxVolume" and "RainVolume".
    std::shared_ptr<AudioMixer> sfxMixer;
    Ref<Toggle> musicToggle, sfxToggle;
    Ref<AudioSource> mainMenuSound;
    Ref<AudioSource> inGameMusic;
    Ref<AudioSource> rainSound;
    Ref<AudioSource> rocketEngine;      // started and stopped by the game controller
    Ref<AudioSource> rocketDestroyed;   // played by the game controller at a crash
    Ref<AudioSource> uiClick;           // every button press
    Template thunderSound, blastSound;  // one-shot sound objects

    void Awake() override;
    // The start-up step; the game controller runs it again at every new run.
    void Start() override;
    void OnDestroy() override;

    void SetMusicValue();
    void SetSfxValue();
    void PauseAudio();
    void ResumeAudio();
    void MainMenuMusic();
    void InGameMusic();
    void FadeInGame(float value, float transitionTime);
    void FadeMain(float value, float transitionTime);
    Routine Fade(const char* name, float value, float time);
    // The rain factor, 0 (dry) to 1 (full rain).
    void SetRainVolume(float value);
    void StartRain();
    void StopRain();
    void Thunder();
    void Blast();
    // The engine's pitch: 1.5 in level flight, lower as the rocket steers steeply.
    void SetRocketEnginePitch(float value);
    void Click();

    // The switches' states when no toggle is bound (and the toggles' mirror).
    bool musicOn() const { return musicOn_; }
    bool sfxOn() const { return sfxOn_; }

    static constexpr float kOff = -40.f;

  private:
    void OneShot(const Template& t);
    void BindToggles();
    RoutineHandle inGameFade_, mainFade_;
    bool musicOn_ = true, sfxOn_ = true;
    EventToken clickToken_ = 0;
    Ref<Toggle> boundMusic_, boundSfx_;
};

}  // namespace vm
