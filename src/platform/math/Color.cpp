/*
 * Converts colours between RGB and HSV, with hue as a fraction of a turn split into six sectors.
 */
#include <algorithm>
#include <cmath>

#include "Color.h"

namespace vm {

Hsv RgbToHsv(Color c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    float d = mx - mn;
    Hsv out{0, mx > 0 ? d / mx : 0.f, mx};
    // A grey has no hue, and going on would divide by zero.
    if (d <= 0) return out;
    float h;
    if (mx == c.r)
        h = (c.g - c.b) / d + (c.g < c.b ? 6.f : 0.f);
    else if (mx == c.g)
        h = (c.b - c.r) / d + 2.f;
    else
        h = (c.r - c.g) / d + 4.f;
    // For {1, 0, 0.5}, h is -0.5 + 6 = 5.5 here, so the hue is about 0.917.
    out.h = h / 6.f;
    return out;
}

Color HsvToRgb(Hsv hsv, float alpha) {
    float h = hsv.h - std::floor(hsv.h);
    float s = hsv.s, v = hsv.v;
    float f = h * 6.f;
    // A tiny negative hue can round to h = 1; the remainder returns it to sector 0.
    int i = static_cast<int>(f) % 6;
    float fr = f - std::floor(f);
    float p = v * (1 - s), q = v * (1 - s * fr), t = v * (1 - s * (1 - fr));
    switch (i) {
        case 0: return {v, t, p, alpha};
        case 1: return {q, v, p, alpha};
        case 2: return {p, v, t, alpha};
        case 3: return {p, q, v, alpha};
        case 4: return {t, p, v, alpha};
        default: return {v, p, q, alpha};
    }
}

}  // namespace vm
