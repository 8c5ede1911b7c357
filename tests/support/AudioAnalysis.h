#pragma once
// Measurements on rendered sound: RMS, the largest step between neighbouring samples, and
// the fundamental frequency by autocorrelation.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vm::test {

// One channel of interleaved stereo (or the average of both with channel < 0).
inline std::vector<float> Channel(const std::vector<float>& stereo, int channel, size_t from = 0,
                                  size_t count = ~size_t(0)) {
    std::vector<float> out;
    const size_t frames = stereo.size() / 2;
    for (size_t i = from; i < frames && i - from < count; ++i)
        out.push_back(channel < 0 ? 0.5f * (stereo[2 * i] + stereo[2 * i + 1])
                                  : stereo[2 * i + channel]);
    return out;
}

inline double Rms(const std::vector<float>& x) {
    if (x.empty()) return 0;
    double s = 0;
    for (float v : x) s += double(v) * v;
    return std::sqrt(s / x.size());
}

inline float Peak(const std::vector<float>& x) {
    float m = 0;
    for (float v : x) m = std::max(m, std::fabs(v));
    return m;
}

// The largest |x[i+1] - x[i]|.
inline float MaxStep(const std::vector<float>& x) {
    float m = 0;
    for (size_t i = 1; i < x.size(); ++i) m = std::max(m, std::fabs(x[i] - x[i - 1]));
    return m;
}

// The fundamental in hertz, searched between lo and hi: the lag with the strongest
// normalised autocorrelation, refined between its neighbours.
inline double Fundamental(const std::vector<float>& x, double rate, double lo, double hi) {
    const int minLag = static_cast<int>(rate / hi), maxLag = static_cast<int>(rate / lo) + 1;
    if (x.size() < size_t(2 * maxLag + 4)) return 0;  // too short to tell
    std::vector<double> r(maxLag + 2, 0.0);
    const size_t n = x.size() - maxLag - 2;
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double s = 0, e0 = 0, e1 = 0;
        for (size_t i = 0; i < n; ++i) {
            s += double(x[i]) * x[i + lag];
            e0 += double(x[i]) * x[i];
            e1 += double(x[i + lag]) * x[i + lag];
        }
        r[lag] = s / std::sqrt(e0 * e1 + 1e-30);
    }
    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[lag] > r[best]) best = lag;
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double den = a - 2 * b + c;
    const double shift = std::fabs(den) > 1e-12 ? 0.5 * (a - c) / den : 0.0;
    return rate / (best + shift);
}

}  // namespace vm::test
