#include "AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vm {

namespace {
constexpr double kFracScale = 1.0 / 4294967296.0;

// Above the knee the output bends smoothly toward full scale instead of clipping hard, so
// a pile of loud effects distorts gently. Below it the mix passes unchanged.
inline float SoftLimit(float x) {
    constexpr float knee = 0.8f;
    const float a = std::fabs(x);
    if (a <= knee) return x;
    const float y = knee + (1.f - knee) * std::tanh((a - knee) / (1.f - knee));
    return x < 0 ? -y : y;
}
// Adds m frames of a clip read at pos (32.32 frames) moving by step, interpolating
// linearly, scaled by a gain that moves by dg a frame; `scale` turns stored samples into
// floats.
template <typename T>
inline void Resample(const T* d, float scale, int ch, uint64_t& pos, uint64_t step, float& g,
                     float dg, float* o, size_t m, float& e) {
    if (ch == 1) {
        for (size_t k = 0; k < m; ++k) {
            const uint64_t j = pos >> 32;
            const float f = static_cast<float>((pos & 0xffffffffu) * kFracScale);
            const float a = static_cast<float>(d[j]);
            const float s = (a + (static_cast<float>(d[j + 1]) - a) * f) * (g * scale);
            o[2 * k] += s;
            o[2 * k + 1] += s;
            e += s * s;
            g += dg;
            pos += step;
        }
    } else {
        for (size_t k = 0; k < m; ++k) {
            const uint64_t j = pos >> 32;
            const float f = static_cast<float>((pos & 0xffffffffu) * kFracScale);
            const T* a = d + 2 * j;
            const float gs = g * scale;
            const float l0 = static_cast<float>(a[0]), r0 = static_cast<float>(a[1]);
            const float l = (l0 + (static_cast<float>(a[2]) - l0) * f) * gs;
            const float r = (r0 + (static_cast<float>(a[3]) - r0) * f) * gs;
            o[2 * k] += l;
            o[2 * k + 1] += r;
            e += 0.5f * (l * l + r * r);
            g += dg;
            pos += step;
        }
    }
}
}  // namespace

AudioEngine::AudioEngine() {
    for (auto& e : energy_) e.store(0.0, std::memory_order_relaxed);
}

void AudioEngine::Publish(int count) {
    snaps_[back_].count = std::clamp(count, 0, kMaxVoices);
    back_ = middle_.exchange(back_ | 4, std::memory_order_acq_rel) & 3;
}

void AudioEngine::Mix(float* out, size_t frames) {
    if (middle_.load(std::memory_order_acquire) & 4)
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & 3;
    const Snapshot& s = snaps_[front_];
    std::memset(out, 0, frames * kChannels * sizeof(float));
    for (size_t off = 0; off < frames; off += kBlock)
        MixBlock(s, out + off * kChannels, std::min(kBlock, frames - off));
    for (size_t i = 0; i < frames * kChannels; ++i) out[i] = SoftLimit(out[i]);
    framesMixed_.fetch_add(frames, std::memory_order_relaxed);
}

void AudioEngine::MixBlock(const Snapshot& s, float* out, size_t frames) {
    static const VoiceParams kSilent{};
    for (int i = 0; i < kMaxVoices; ++i) {
        const VoiceParams& p = i < s.count ? s.voices[i] : kSilent;
        Voice& v = voices_[i];
        if (p.serial != v.serial || p.clip != v.clip) {
            // A new play (or another clip): start from the beginning, ramping in.
            v.serial = p.serial;
            v.clip = p.clip;
            v.pos = 0;
            v.gain = 0.f;
            v.active = p.playing && p.clip;
        }
        if (!v.active) continue;
        const float target = p.playing ? std::max(0.f, p.gain) : 0.f;
        double e = 0;
        const bool goesOn = RenderVoice(v, p, target, out, frames, e);
        if (e > 0)
            energy_[i].store(energy_[i].load(std::memory_order_relaxed) + e,
                             std::memory_order_relaxed);
        // A stopped voice ramps to silence over this block, then rests.
        if (!goesOn || (!p.playing && v.gain == 0.f)) v.active = false;
    }
}

bool AudioEngine::RenderVoice(Voice& v, const VoiceParams& p, float target, float* out,
                              size_t frames, double& energy) {
    const AudioClip* c = v.clip;
    const size_t ready = c->readyFrames();
    float g = v.gain;
    const float dg = (target - g) / static_cast<float>(frames);
    v.gain = target;
    if (ready == 0 || c->frames() == 0) return true;  // not made yet: wait at the start
    const int ch = c->channels();
    const uint64_t total = c->frames();
    const bool complete = ready == total;
    // Interpolation reads idx + 1: the guard frame once complete, else a made frame.
    const uint64_t limit = complete ? total : ready - 1;
    const float pitch = std::clamp(p.pitch, 0.1f, 4.f);
    const uint64_t step = static_cast<uint64_t>(static_cast<double>(pitch) * 4294967296.0);
    float e = 0;
    size_t i = 0;
    while (i < frames) {
        uint64_t idx = v.pos >> 32;
        if (idx >= limit) {
            if (!complete) break;  // the maker is behind: hold here until it catches up
            if (!p.loop) {
                energy += e;
                return false;
            }
            v.pos -= total << 32;
            continue;
        }
        const uint64_t left = ((limit << 32) - v.pos + step - 1) / step;
        const size_t m = static_cast<size_t>(std::min<uint64_t>(frames - i, left));
        float* o = out + i * kChannels;
        uint64_t pos = v.pos;
        if (c->compact())
            Resample(c->data16(), c->scale(), ch, pos, step, g, dg, o, m, e);
        else
            Resample(c->data(), 1.f, ch, pos, step, g, dg, o, m, e);
        v.pos = pos;
        i += m;
    }
    energy += e;
    return true;
}

}  // namespace vm
