/*
 * Adds echo and space to generated sound and turns a loop body into a clip generator. Reverb and
 * Delay take one mono sample per call and add only their wet signal to the caller's left and right
 * values. Their buffers carry over between calls, so samples must arrive in order.
 */
#include "Synth.h"

#include <memory>

namespace vm::synth {

namespace {
// Tunings of the classic comb and allpass reverb at 44.1 kHz, scaled to 48 kHz.
constexpr int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAlls[4] = {556, 441, 341, 225};
constexpr int kSpread = 23;
// Converts a length in 44.1 kHz samples to this rate and drops the fraction: 1116 becomes 1214.
size_t Scaled(int n) {
    return static_cast<size_t>(n * (kRate / 44100.f));
}
}  // namespace

Reverb::Reverb(float room, float damp) : feedback_(room), damp_(damp) {
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 8; ++i) combs_[c][i].buf.assign(Scaled(kCombs[i] + c * kSpread), 0.f);
        for (int i = 0; i < 4; ++i) alls_[c][i].buf.assign(Scaled(kAlls[i] + c * kSpread), 0.f);
    }
}

void Reverb::Process(float in, float& l, float& r) {
    float out[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        float acc = 0;
        for (Comb& cb : combs_[c]) {
            float y = cb.buf[cb.i];
            cb.store = y * (1.f - damp_) + cb.store * damp_;
            cb.buf[cb.i] = in + cb.store * feedback_;
            if (++cb.i == cb.buf.size()) cb.i = 0;
            acc += y;
        }
        for (Allpass& ap : alls_[c]) {
            float b = ap.buf[ap.i];
            float y = b - acc;
            ap.buf[ap.i] = acc + b * 0.5f;
            if (++ap.i == ap.buf.size()) ap.i = 0;
            acc = y;
        }
        out[c] = acc;
    }
    l += out[0] * 0.12f;
    r += out[1] * 0.12f;
}

// The time must cover at least one frame, since Process indexes the buffers before it wraps.
Delay::Delay(float seconds, float feedback, float toneHz)
    : bl_(static_cast<size_t>(seconds * kRate), 0.f),
      br_(static_cast<size_t>(seconds * kRate), 0.f),
      fb_(feedback) {
    tl_.SetLowpass(toneHz);
    tr_.SetLowpass(toneHz);
}

void Delay::Process(float in, float& l, float& r) {
    // Both sides are read before either is written: an impulse comes out left after one delay,
    // then right after two, filtered and scaled by the feedback.
    const float yl = bl_[i_], yr = br_[i_];
    // Ping-pong: the input enters left, each echo crosses to the other side.
    bl_[i_] = in + tl_.Lp(yr) * fb_;
    br_[i_] = tr_.Lp(yl) * fb_;
    if (++i_ == bl_.size()) i_ = 0;
    l += yl;
    r += yr;
}

std::function<void(float*, size_t)> LoopGenerator(LoopBody body, size_t preroll) {
    struct State {
        LoopBody body;
        int64_t pos;
        std::vector<float> scratch;
    };
    // Shared because a std::function can be copied: copies advance one position together.
    auto st = std::make_shared<State>(State{std::move(body), -static_cast<int64_t>(preroll), {}});
    return [st](float* out, size_t frames) {
        constexpr size_t chunk = 4096;
        if (st->pos < 0) {
            st->scratch.resize(chunk * 2);
            while (st->pos < 0) {
                // Capped at what is left, so the pre-roll ends exactly at frame 0: 10000 frames
                // run as 4096, 4096 and 1808.
                const size_t n = static_cast<size_t>(std::min<int64_t>(-st->pos, chunk));
                st->body(st->scratch.data(), st->pos, n);
                st->pos += static_cast<int64_t>(n);
            }
            st->scratch = {};
        }
        st->body(out, st->pos, frames);
        st->pos += static_cast<int64_t>(frames);
    };
}

}  // namespace vm::synth
