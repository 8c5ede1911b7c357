// The effects: rain, engine, thunder, blast, the rocket's destruction and the click.
#include "atmosphere/SoundClips.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/Synth.h"

namespace vm {

namespace {

using namespace synth;

size_t Frames(float seconds) {
    return static_cast<size_t>(seconds * kRate);
}

// A one-shot made all at once: `fill` writes the whole clip, which is then scaled so its
// loudest sample is `peak`. Kept as 16-bit samples over -peak..peak: half the memory of
// floats, with the steps far under anything audible.
std::shared_ptr<AudioClip> OneShotClip(const char* name, int channels, float seconds, float peak,
                                       std::function<void(std::vector<float>&)> fill) {
    const size_t frames = Frames(seconds);
    return AudioClip::Register(std::make_shared<AudioClip>(name, channels, frames, false, [=] {
        auto data = std::make_shared<std::vector<float>>(frames * channels, 0.f);
        fill(*data);
        float m = 0;
        for (float x : *data) m = std::max(m, std::fabs(x));
        if (m > 0)
            for (float& x : *data) x *= peak / m;
        // The last few milliseconds fade out, so no clip ends on a step.
        const size_t fade = std::min<size_t>(frames, Frames(0.01f));
        for (size_t i = 0; i < fade; ++i)
            for (int c = 0; c < channels; ++c)
                (*data)[(frames - 1 - i) * channels + c] *= static_cast<float>(i) / fade;
        auto pos = std::make_shared<size_t>(0);
        return [data, pos, channels](float* out, size_t n) {
            std::copy_n(data->data() + *pos * channels, n * channels, out);
            *pos += n;
        };
    }, peak * 1.001f));
}

// The loops are kept as 16-bit samples over these ranges (about twice their loudest
// sample) to halve their memory.
constexpr float kRainRange = 0.75f;
constexpr float kEngineRange = 0.25f;

// A small event (a drop, a crackle) placed in a loop.
struct Blip {
    int64_t start;
    float freq, decay, amp, pan;  // freq 0: a burst of noise
    uint64_t seed = 0;
};

// --- rain --------------------------------------------------------------------------------
// A bed of filtered noise (the far rain) under thousands of small drops, each a short
// rising ping, panned across the stereo field, and a few closer, heavier drops.
std::shared_ptr<AudioClip> RainClip() {
    constexpr float seconds = 8.f;
    const int64_t L = static_cast<int64_t>(Frames(seconds));
    return AudioClip::Register(std::make_shared<AudioClip>("Rain", 2, size_t(L), true, [L] {
        struct State {
            std::vector<Blip> drops;
            size_t next = 0;
            std::vector<Blip> live;
            Svf bedL, bedR, lowL, lowR;
            OnePole hpL, hpR;
            Svf patterL, patterR, topL, topR;  // colour the patter: no fizz above ~9 kHz
            std::vector<float> patter;
        };
        auto st = std::make_shared<State>();
        Rng rng(77);
        // Thousands of tiny impacts (short bursts of noise) make the patter; a few drops
        // falling into water add their rising bubble ring.
        const int smallDrops = static_cast<int>(seconds * 2600);
        const int bubbles = static_cast<int>(seconds * 30);
        std::vector<Blip> one;
        for (int k = 0; k < smallDrops; ++k)
            one.push_back({static_cast<int64_t>(rng.Uniform() * L), 0.f,
                           rng.Range(0.0003f, 0.0016f), std::pow(rng.Uniform(), 4.f) * 0.9f,
                           rng.Bipolar(), uint64_t(k) + 100});
        for (int k = 0; k < bubbles; ++k)
            one.push_back({static_cast<int64_t>(rng.Uniform() * L), rng.Range(900.f, 2600.f),
                           rng.Range(0.004f, 0.009f), rng.Range(0.03f, 0.12f),
                           rng.Bipolar() * 0.8f});
        for (const Blip& b : one) {
            st->drops.push_back(b);
            Blip e = b;
            e.start -= L;
            st->drops.push_back(e);
        }
        std::sort(st->drops.begin(), st->drops.end(),
                  [](const Blip& a, const Blip& b) { return a.start < b.start; });
        st->bedL.Set(3200.f, 0.6f);
        st->bedR.Set(3000.f, 0.6f);
        st->lowL.Set(500.f, 0.7f);
        st->lowR.Set(520.f, 0.7f);
        st->hpL.SetLowpass(350.f);
        st->hpR.SetLowpass(350.f);
        st->patterL.Set(2800.f, 0.55f);
        st->patterR.Set(3100.f, 0.55f);
        st->topL.Set(8500.f, 0.6f);
        st->topR.Set(8000.f, 0.6f);
        auto body = [st, L](float* out, int64_t start, size_t n) {
            const int64_t end = start + static_cast<int64_t>(n);
            while (st->next < st->drops.size() && st->drops[st->next].start < end)
                st->live.push_back(st->drops[st->next++]);
            for (size_t i = 0; i < n; ++i) {
                const int64_t f = start + static_cast<int64_t>(i);
                const uint64_t k = static_cast<uint64_t>(((f % L) + L) % L);
                const float t = static_cast<float>(k) / kRate;
                // Gusts: slow swells that repeat a whole number of times a loop.
                const float gust = 1.f + 0.18f * std::sin(2.f * kPi * t / 8.f) +
                                   0.08f * std::sin(2.f * kPi * t * 3.f / 8.f + 1.f);
                const float wl = HashNoise(k, 1), wr = HashNoise(k, 2);
                const float bl =
                    st->hpL.Hp(st->bedL.Process(wl)) * 0.5f + st->lowL.Process(wl) * 0.35f;
                const float br =
                    st->hpR.Hp(st->bedR.Process(wr)) * 0.5f + st->lowR.Process(wr) * 0.35f;
                out[2 * i] = bl * gust;
                out[2 * i + 1] = br * gust;
            }
            st->patter.assign(2 * n, 0.f);
            float* pat = st->patter.data();
            for (const Blip& d : st->live) {
                const float pl = std::sqrt(0.5f * (1.f - d.pan)),
                            pr = std::sqrt(0.5f * (1.f + d.pan));
                const int64_t len = static_cast<int64_t>(d.decay * 7.f * kRate);
                const int64_t a = std::max(d.start, start), b = std::min(d.start + len, end);
                for (int64_t f = a; f < b; ++f) {
                    const float t = static_cast<float>(f - d.start) / kRate;
                    float s;
                    if (d.freq > 0.f) {
                        // A bubble rings and rises in pitch as it closes.
                        const float ph = 2.f * kPi * d.freq * (t + t * t / (d.decay * 6.f));
                        s = std::sin(ph) * std::exp(-t / d.decay) * d.amp *
                            std::min(1.f, t * 20000.f);
                    } else {
                        s = HashNoise(static_cast<uint64_t>(f - d.start), d.seed) *
                            std::exp(-t / d.decay) * d.amp;
                    }
                    pat[2 * (f - start)] += s * pl;
                    pat[2 * (f - start) + 1] += s * pr;
                }
            }
            for (size_t i = 0; i < n; ++i) {
                float bl = 0, br = 0;
                st->patterL.Process(pat[2 * i], &bl);
                st->patterR.Process(pat[2 * i + 1], &br);
                out[2 * i] += st->topL.Process(bl) * 1.6f;
                out[2 * i + 1] += st->topR.Process(br) * 1.6f;
            }
            std::erase_if(st->live, [end](const Blip& d) {
                return d.start + static_cast<int64_t>(d.decay * 7.f * kRate) <= end;
            });
            for (size_t i = 0; i < 2 * n; ++i) out[i] *= 0.55f;
        };
        return LoopGenerator(body, Frames(1.f));
    }, kRainRange));
}

// --- engine ------------------------------------------------------------------------------
// A buzzing fundamental with its harmonics (the combustion's beat), a roar of band-passed
// noise pulsing at the same rate, and a light flutter. Every part repeats a whole number
// of times in the loop.
std::shared_ptr<AudioClip> EngineClip() {
    constexpr float seconds = 4.f;
    const int64_t L = static_cast<int64_t>(Frames(seconds));
    return AudioClip::Register(std::make_shared<AudioClip>("Engine", 1, size_t(L), true, [L] {
        struct State {
            Svf buzz, roar, low;
        };
        auto st = std::make_shared<State>();
        st->buzz.Set(700.f, 0.8f);
        st->roar.Set(380.f, 0.9f);
        st->low.Set(150.f, 0.7f);
        const float period = kRate / kEngineFundamental;  // 800 frames
        auto body = [st, L, period](float* out, int64_t start, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                const int64_t f = start + static_cast<int64_t>(i);
                const uint64_t k = static_cast<uint64_t>(((f % L) + L) % L);
                const float ph = std::fmod(static_cast<float>(k), period) / period;
                const float t = static_cast<float>(k) / kRate;
                const float saw = 2.f * ph - 1.f - PolyBlep(ph, 1.f / period);
                const float fund = std::sin(2.f * kPi * ph);
                const float pulse = 0.55f + 0.45f * std::sin(2.f * kPi * ph + 0.6f);
                const float w = HashNoise(k, 9);
                float band = 0;
                st->roar.Process(w, &band);
                const float flutter = 1.f + 0.06f * std::sin(2.f * kPi * 7.5f * t) +
                                      0.04f * std::sin(2.f * kPi * 0.5f * t);
                const float x = st->buzz.Process(saw) * 0.55f + fund * 0.5f + band * pulse * 0.9f +
                                st->low.Process(w) * 0.5f;
                out[i] = x * flutter * 0.18f;
            }
        };
        return LoopGenerator(body, Frames(0.5f));
    }, kEngineRange));
}

// --- thunder -------------------------------------------------------------------------------
// A bright crack with crackles, then a long rolling rumble of deep noise that swells and
// dies away over several seconds.
void ThunderFill(std::vector<float>& d) {
    const size_t frames = d.size() / 2;
    Rng rng(4242);
    Svf crackBand, crackTop, rumble1L, rumble2L, rumble1R, rumble2R, midL, midR, rollL, rollR;
    crackBand.Set(3000.f, 0.45f);
    crackTop.Set(8000.f, 0.7f);
    rumble1L.Set(320.f, 0.7f);
    rumble2L.Set(240.f, 0.6f);
    rumble1R.Set(340.f, 0.7f);
    rumble2R.Set(250.f, 0.6f);
    midL.Set(520.f, 0.8f);
    midR.Set(480.f, 0.8f);
    rollL.Set(2.2f, 0.5f);
    rollR.Set(1.8f, 0.5f);
    std::vector<Blip> crackles;
    for (int k = 0; k < 70; ++k) {
        const float t = std::pow(rng.Uniform(), 2.f) * 0.9f;
        crackles.push_back({static_cast<int64_t>(t * kRate), 0, rng.Range(0.002f, 0.008f),
                            rng.Range(0.2f, 1.f) * (1.f - t), rng.Bipolar()});
    }
    float brownL = 0, brownR = 0;
    for (size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / kRate;
        float band = 0;
        crackBand.Process(rng.Bipolar(), &band);
        const float crack =
            crackTop.Process(band) * std::exp(-t * 12.f) * std::min(1.f, t * 4000.f) * 2.2f;
        brownL = brownL * 0.995f + rng.Bipolar() * 0.1f;
        brownR = brownR * 0.995f + rng.Bipolar() * 0.1f;
        // Rolling: the loudness wanders, slowly, differently on each side.
        const float rl = 0.45f + 6.f * std::fabs(rollL.Process(rng.Bipolar()));
        const float rr = 0.45f + 6.f * std::fabs(rollR.Process(rng.Bipolar()));
        const float rise = std::min(1.f, std::max(0.f, (t - 0.06f) / 0.5f));
        const float env = rise * std::exp(-std::max(0.f, t - 0.6f) * 0.7f);
        // The middle of the rumble (what a small speaker can play) dies sooner.
        const float midEnv = rise * std::exp(-std::max(0.f, t - 0.4f) * 0.9f);
        float ml = 0, mr = 0;
        midL.Process(rng.Bipolar(), &ml);
        midR.Process(rng.Bipolar(), &mr);
        d[2 * i] =
            crack +
            (rumble2L.Process(rumble1L.Process(brownL)) * 2.2f * env + ml * 0.35f * midEnv) * rl;
        d[2 * i + 1] =
            crack +
            (rumble2R.Process(rumble1R.Process(brownR)) * 2.2f * env + mr * 0.35f * midEnv) * rr;
    }
    for (const Blip& c : crackles) {
        const float pl = std::sqrt(0.5f * (1.f - c.pan)), pr = std::sqrt(0.5f * (1.f + c.pan));
        const size_t len = static_cast<size_t>(c.decay * 6.f * kRate);
        for (size_t j = 0; j < len && size_t(c.start) + j < frames; ++j) {
            const float t = static_cast<float>(j) / kRate;
            const float s = rng.Bipolar() * std::exp(-t / c.decay) * c.amp * 0.8f;
            d[2 * (c.start + j)] += s * pl;
            d[2 * (c.start + j) + 1] += s * pr;
        }
    }
    // Nothing above the crack's own brightness: no fizz.
    Svf topL, topR;
    topL.Set(7000.f, 0.7f);
    topR.Set(7000.f, 0.7f);
    for (size_t i = 0; i < frames; ++i) {
        d[2 * i] = topL.Process(d[2 * i]);
        d[2 * i + 1] = topR.Process(d[2 * i + 1]);
    }
    // The tail fades to nothing over the last second and a half.
    const size_t fade = Frames(1.5f);
    for (size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / fade;
        d[2 * (frames - 1 - i)] *= g;
        d[2 * (frames - 1 - i) + 1] *= g;
    }
}

// --- blast ---------------------------------------------------------------------------------
// A low thump whose pitch drops, and a burst of noise whose brightness falls away.
void BlastFill(std::vector<float>& d, uint64_t seed, float size) {
    const size_t frames = d.size() / 2;
    Rng rng(seed);
    Svf lpL, lpR;
    float ph = 0;
    for (size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / kRate;
        if ((i & 15) == 0) {
            const float cut = 150.f + 4500.f * std::exp(-t * 4.5f / size);
            lpL.Set(cut, 0.8f);
            lpR.Set(cut * 1.05f, 0.8f);
        }
        const float f = 32.f + 70.f * std::exp(-t * 9.f);
        ph += f / kRate;
        const float thump = std::sin(2.f * kPi * ph) * std::exp(-t * 4.f / size);
        const float env = std::min(1.f, t * 500.f) * std::exp(-t * 2.6f / size);
        const float wl = rng.Bipolar(), wr = 0.7f * wl + 0.3f * rng.Bipolar();
        d[2 * i] = thump * 0.9f + lpL.Process(wl) * env * 1.3f;
        d[2 * i + 1] = thump * 0.9f + lpR.Process(wr) * env * 1.3f;
    }
}

// --- rocket destroyed ----------------------------------------------------------------------
// A bigger blast, a metallic crunch (noise through three narrow resonances), the ship's
// hum falling away and scattered debris pinging down.
void DestroyedFill(std::vector<float>& d) {
    const size_t frames = d.size() / 2;
    BlastFill(d, 99, 1.4f);
    Rng rng(1234);
    Svf m1, m2, m3;
    m1.Set(930.f, 9.f);
    m2.Set(1470.f, 10.f);
    m3.Set(2350.f, 11.f);
    Svf tone;
    Osc saw;
    for (size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float w = rng.Bipolar();
        float b1 = 0, b2 = 0, b3 = 0;
        m1.Process(w, &b1);
        m2.Process(w, &b2);
        m3.Process(w, &b3);
        const float crunch = (b1 + b2 + b3) * std::exp(-t * 5.f) * std::min(1.f, t * 800.f) * 1.8f;
        const float f = 60.f + 380.f * std::exp(-t * 2.2f);
        if ((i & 15) == 0) tone.Set(900.f, 0.8f);
        const float down = tone.Process(saw.Saw(f / kRate)) * std::exp(-t * 1.6f) * 0.35f;
        d[2 * i] += crunch * 0.9f + down;
        d[2 * i + 1] += crunch + down * 0.9f;
    }
    for (int k = 0; k < 18; ++k) {
        const float at = rng.Range(0.15f, 1.6f);
        const float fr = rng.Range(2200.f, 5200.f);
        const float amp = rng.Range(0.05f, 0.18f);
        const float pan = rng.Bipolar();
        const size_t s0 = Frames(at);
        for (size_t j = 0; j < Frames(0.25f) && s0 + j < frames; ++j) {
            const float t = static_cast<float>(j) / kRate;
            const float s = std::sin(2.f * kPi * fr * t) * std::exp(-t * 28.f) * amp;
            d[2 * (s0 + j)] += s * (1.f - pan) * 0.5f;
            d[2 * (s0 + j) + 1] += s * (1.f + pan) * 0.5f;
        }
    }
}

// --- click ---------------------------------------------------------------------------------
void ClickFill(std::vector<float>& d) {
    Rng rng(5);
    for (size_t i = 0; i < d.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        d[i] = (std::sin(2.f * kPi * 1850.f * t) + 0.35f * std::sin(2.f * kPi * 3700.f * t)) *
                   std::exp(-t * 170.f) +
               rng.Bipolar() * std::exp(-t * 2500.f) * 0.5f;
    }
}

}  // namespace

const SoundClips& GameSoundClips() {
    static const SoundClips clips = [] {
        SoundClips c;
        // Registered in the order the background maker should take them.
        c.click = OneShotClip("Click", 1, 0.05f, 0.35f, ClickFill);
        c.engine = EngineClip();
        c.rain = RainClip();
        c.mainMenu = MakeMainMenuTheme();
        c.blast = OneShotClip("Blast", 2, 2.4f, 0.65f,
                              [](std::vector<float>& d) { BlastFill(d, 7, 1.f); });
        c.destroyed = OneShotClip("RocketDestroyed", 2, 3.f, 0.75f, DestroyedFill);
        c.thunder = OneShotClip("Thunder", 2, 9.f, 0.32f, ThunderFill);
        c.inGame = MakeInGameTrack();
        return c;
    }();
    return clips;
}

}  // namespace vm
