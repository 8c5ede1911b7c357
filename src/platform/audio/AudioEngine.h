#pragma once
// The software mixer: up to kMaxVoices voices, each a clip played from a position at a
// rate (linear interpolation), scaled by a gain, summed into 48 kHz stereo float.
//
// Threads: the main thread writes the voices' wanted state into a snapshot and publishes
// it once a frame; the mixer thread (the sound device's callback) takes the newest
// published snapshot when it starts a buffer. Three snapshot buffers rotate through one
// atomic index, so neither side ever waits or allocates. Positions, ramps and meters live
// on the mixer side only.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "AudioClip.h"

namespace vm {

struct VoiceParams {
    const AudioClip* clip = nullptr;
    uint32_t serial = 0;  // a new value starts the clip again from its beginning
    bool playing = false;
    bool loop = false;
    float gain = 0.f;
    float pitch = 1.f;
};

class AudioEngine {
  public:
    static constexpr int kMaxVoices = 64;
    static constexpr int kChannels = 2;
    static constexpr int kRate = AudioClip::kRate;
    // Gain changes ramp over one block, so a fade stepped once a frame has no zipper.
    static constexpr size_t kBlock = 256;

    AudioEngine();

    // Main thread: fill the back snapshot (voices [0, count) are read), then publish.
    VoiceParams* BackSnapshot() { return snaps_[back_].voices.data(); }
    void Publish(int count);

    // Mixer thread: writes `frames` interleaved stereo frames.
    void Mix(float* out, size_t frames);

    // Meters written by the mixer: the summed squares of what a voice slot contributed
    // (both channels averaged) and the frames mixed in all. RMS over an interval is
    // sqrt(delta energy / delta frames).
    double VoiceEnergy(int slot) const { return energy_[slot].load(std::memory_order_relaxed); }
    uint64_t FramesMixed() const { return framesMixed_.load(std::memory_order_relaxed); }

  private:
    struct Snapshot {
        std::array<VoiceParams, kMaxVoices> voices{};
        int count = 0;
    };
    struct Voice {
        const AudioClip* clip = nullptr;
        uint32_t serial = 0;
        uint64_t pos = 0;  // frames, 32.32 fixed point
        float gain = 0.f;
        bool active = false;
    };
    void MixBlock(const Snapshot& s, float* out, size_t frames);
    // Adds one voice into out; returns false when the voice ended (a clip that does not
    // loop reached its end).
    bool RenderVoice(Voice& v, const VoiceParams& p, float target, float* out, size_t frames,
                     double& energy);

    Snapshot snaps_[3];
    std::atomic<int> middle_{1};  // index of the spare snapshot; bit 2 set when fresh
    int back_ = 0;                // main thread's
    int front_ = 2;               // mixer thread's
    std::array<Voice, kMaxVoices> voices_{};
    std::array<std::atomic<double>, kMaxVoices> energy_{};
    std::atomic<uint64_t> framesMixed_{0};
};

}  // namespace vm
