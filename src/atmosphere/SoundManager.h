#pragma once
// The game's sound controller. For now a stand-in that keeps the state the run drives
// (engine playing and pitch, destruction sound, blasts, in-game music) without a mixer.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

// Play / stop / pitch of one sound, without audio output.
struct SoundSource {
    bool isPlaying = false;
    float pitch = 1.f;
    int plays = 0;
    void Play() {
        isPlaying = true;
        ++plays;
    }
    void Stop() { isPlaying = false; }
};

class SoundManager : public Component {
  public:
    static inline Ref<SoundManager> Instance;

    SoundSource rocketEngine;
    SoundSource rocketDestroyed;
    int blasts = 0;
    bool inGameMusicPlaying = false;
    int startUps = 0;

    float rainVolume = 0.f;  // the weather's rain factor, 0 dry .. 1 full rain
    int thunders = 0;
    void SetRainVolume(float value) { rainVolume = value; }
    void Thunder() { ++thunders; }
    void Blast() { ++blasts; }
    void InGameMusic() { inGameMusicPlaying = true; }
    // The engine's pitch: 1.5 in level flight, lower as the rocket steers steeply.
    void SetRocketEnginePitch(float value) { rocketEngine.pitch = 1.f + 0.5f * value; }

    void Awake() override;
    // The start-up step; the game controller runs it again at every new run.
    void Start() override { ++startUps; }
};

}  // namespace vm
