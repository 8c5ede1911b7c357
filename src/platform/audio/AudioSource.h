#pragma once
// Plays one clip: play, stop, loop, volume, pitch (by resampling: 1.5 plays 1.5 times as
// fast and a fifth higher), routed to a mixer group. Main thread only; the audio system
// hands the state to the mixer thread once a frame. Audio runs in real time, so a clip's
// progress does not follow the game's time scale.
#include <cstdint>
#include <memory>
#include <vector>

#include "../core/Component.h"
#include "AudioClip.h"
#include "AudioMixer.h"

namespace vm {

class AudioSource : public Component {
  public:
    std::shared_ptr<AudioClip> clip;
    AudioMixerGroup output;
    bool loop = false;
    bool playOnAwake = false;  // plays when the object is first enabled
    float volume = 1.f;        // linear, 0..1
    float pitch = 1.f;         // playback rate; clamped to 0.1..4 when mixed

    // Starts the clip from its beginning (again, if it was playing).
    void Play();
    void Stop();
    // Playing and not yet at the end of a clip that does not loop.
    bool isPlaying() const;
    // Seconds into the clip since Play (follows the pitch; wraps for loops).
    float time() const;

    // Used by the audio system.
    static const std::vector<AudioSource*>& all();
    uint32_t playSerial() const { return serial_; }
    bool playing() const { return playing_; }
    int slot = -1;

    ~AudioSource() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    bool playing_ = false;
    bool playedOnAwake_ = false;
    uint32_t serial_ = 0;
    double played_ = 0;  // seconds of clip played
};

}  // namespace vm
