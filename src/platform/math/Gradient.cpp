/*
 * Evaluates a gradient from two independent key lists, one for colour and one for alpha. The
 * constructor sorts both by time, and one template searches either list, so the two follow the
 * same rules for ends and modes.
 */
#include "Gradient.h"

#include <algorithm>

#include "Mathf.h"

namespace vm {

Gradient::Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas,
                   Mode m)
    : mode(m), colors_(std::move(colors)), alphas_(std::move(alphas)) {
    std::stable_sort(colors_.begin(), colors_.end(),
                     [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(alphas_.begin(), alphas_.end(),
                     [](auto& a, auto& b) { return a.time < b.time; });
}

template <typename Key, typename V, typename Get>
static V EvalKeys(const std::vector<Key>& keys, float t, V fallback, Gradient::Mode mode, Get get) {
    // With no keys, colour falls back to white and alpha to 1.
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            // Fixed takes the key at the end of the segment: with keys at 0 and 1, t = 0.3 gives
            // the key at 1.
            if (mode == Gradient::Mode::Fixed) return get(keys[i]);
            float f = InverseLerp(keys[i - 1].time, keys[i].time, t);
            return Lerp(get(keys[i - 1]), get(keys[i]), f);
        }
    }
    return get(keys.back());
}

Color Gradient::Evaluate(float t) const {
    Color c = EvalKeys(colors_, t, Color::White(), mode,
                       [](const GradientColorKey& k) { return k.color; });
    float a = EvalKeys(alphas_, t, 1.f, mode, [](const GradientAlphaKey& k) { return k.alpha; });
    // Replaces the alpha carried by the colour keys, even when there are no alpha keys.
    c.a = a;
    return c;
}

}  // namespace vm
