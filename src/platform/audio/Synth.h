#pragma once
// Building blocks for making sounds in code: noise keyed by sample index (so a loop's
// noise repeats exactly), band-limited oscillators, filters, envelopes, a stereo reverb
// and delay, and a small note sequencer that renders seamless loops.
//
// Seamless loops: a loop of L frames is rendered from frame -P (a pre-roll that is thrown
// away) to L, with every event of the loop present twice, at its time and L earlier. At
// frame 0 the filters, echoes and ringing notes are then in the state they reach at frame
// L, so the frame after the last is the first, with no jump.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vm::synth {

constexpr float kRate = 48000.f;
constexpr float kPi = 3.14159265358979f;

inline float MidiToHz(float m) {
    return 440.f * std::pow(2.f, (m - 69.f) / 12.f);
}

// A hash of (n, seed) as a float in [-1, 1].
inline float HashNoise(uint64_t n, uint64_t seed = 0) {
    uint64_t z = n * 0x9E3779B97F4A7C15ull + seed * 0xD1B54A32D192ED03ull + 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) * (2.f / 16777216.f) - 1.f;
}

// A small seeded generator (per note, per clip).
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 2654435761ull + 1) {}
    uint64_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    float Uniform() { return static_cast<float>(Next() >> 40) / 16777216.f; }  // [0, 1)
    float Range(float a, float b) { return a + (b - a) * Uniform(); }
    float Bipolar() { return Uniform() * 2.f - 1.f; }
};

// The trapezoidal state-variable filter: low, band and high pass from one state.
struct Svf {
    float ic1 = 0, ic2 = 0;
    float a1 = 0, a2 = 0, a3 = 0, k = 1;
    void Set(float hz, float q) {
        hz = std::fmin(std::fmax(hz, 10.f), kRate * 0.45f);
        const float g = std::tan(kPi * hz / kRate);
        k = 1.f / q;
        a1 = 1.f / (1.f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns the low pass; band and high in the out parameters when wanted.
    float Process(float v0, float* band = nullptr, float* high = nullptr) {
        const float v3 = v0 - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.f * v1 - ic1;
        ic2 = 2.f * v2 - ic2;
        if (band) *band = v1;
        if (high) *high = v0 - k * v1 - v2;
        return v2;
    }
};

struct OnePole {
    float z = 0, a = 0;
    void SetLowpass(float hz) { a = 1.f - std::exp(-2.f * kPi * hz / kRate); }
    float Lp(float x) { return z += a * (x - z); }
    float Hp(float x) { return x - Lp(x); }
};

// PolyBLEP residual for band-limited steps.
inline float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.f;
    }
    if (t > 1.f - dt) {
        t = (t - 1.f) / dt;
        return t * t + t + t + 1.f;
    }
    return 0.f;
}

struct Osc {
    float phase = 0;
    float Saw(float inc) {
        float v = 2.f * phase - 1.f - PolyBlep(phase, inc);
        Advance(inc);
        return v;
    }
    float Square(float inc, float width = 0.5f) {
        float v = phase < width ? 1.f : -1.f;
        v += PolyBlep(phase, inc);
        float t2 = phase - width + (phase < width ? 1.f : 0.f);
        v -= PolyBlep(t2, inc);
        Advance(inc);
        return v;
    }
    float Sine(float inc) {
        float v = std::sin(2.f * kPi * phase);
        Advance(inc);
        return v;
    }
    float Tri(float inc) {
        float v = phase < 0.5f ? 4.f * phase - 1.f : 3.f - 4.f * phase;
        Advance(inc);
        return v;
    }
    void Advance(float inc) {
        phase += inc;
        phase -= std::floor(phase);
    }
};

// Attack, decay to sustain, release after the gate closes. Times in seconds.
struct Adsr {
    float a = 0.005f, d = 0.1f, s = 1.f, r = 0.1f;
    float Value(float t, float gate) const {
        float v;
        if (t < a)
            v = t / a;
        else if (t < a + d)
            v = 1.f - (1.f - s) * (t - a) / d;
        else
            v = s;
        if (t > gate) {
            const float atGate =
                gate < a ? gate / a : (gate < a + d ? 1.f - (1.f - s) * (gate - a) / d : s);
            const float rt = t - gate;
            v = rt >= r ? 0.f : atGate * (1.f - rt / r);
        }
        return v;
    }
    float Length(float gate) const { return gate + r; }
};

// A stereo reverb: eight damped feedback combs in parallel, then four allpasses in series,
// per channel, the right channel slightly longer than the left for width.
class Reverb {
  public:
    explicit Reverb(float room = 0.82f, float damp = 0.3f);
    void Process(float in, float& l, float& r);

  private:
    struct Comb {
        std::vector<float> buf;
        size_t i = 0;
        float store = 0;
    };
    struct Allpass {
        std::vector<float> buf;
        size_t i = 0;
    };
    Comb combs_[2][8];
    Allpass alls_[2][4];
    float feedback_, damp_;
};

// A ping-pong echo with a darkening feedback path.
class Delay {
  public:
    Delay(float seconds, float feedback, float toneHz);
    void Process(float in, float& l, float& r);

  private:
    std::vector<float> bl_, br_;
    size_t i_ = 0;
    float fb_;
    OnePole tl_, tr_;
};

// Renders `frames` frames of a loop starting at absolute frame `start` (which may be
// negative during the pre-roll) into interleaved stereo `out`.
using LoopBody = std::function<void(float* out, int64_t start, size_t frames)>;
// A clip generator for a loop: runs the pre-roll first, then the loop's frames in order.
std::function<void(float*, size_t)> LoopGenerator(LoopBody body, size_t preroll);

}  // namespace vm::synth
