#include "SoftBloom.h"

#include <algorithm>
#include <cmath>

namespace vm {

void SoftBloom::BuildKernel(Kernel& k, int inSize, int outSize,
                            std::initializer_list<std::pair<float, float>> offsets) {
    std::vector<std::vector<std::pair<int, float>>> taps(static_cast<size_t>(outSize));
    const float scale = static_cast<float>(inSize) / static_cast<float>(outSize);
    size_t most = 1;
    for (int o = 0; o < outSize; ++o) {
        auto& list = taps[static_cast<size_t>(o)];
        auto add = [&](int index, float weight) {
            if (weight == 0.f) return;
            index = std::clamp(index, 0, inSize - 1);
            for (auto& t : list)
                if (t.first == index) {
                    t.second += weight;
                    return;
                }
            list.push_back({index, weight});
        };
        const float centre = (static_cast<float>(o) + 0.5f) * scale - 0.5f;
        for (auto [offset, weight] : offsets) {
            const float x = centre + offset;
            const float a = std::floor(x), f = x - a;
            add(static_cast<int>(a), weight * (1.f - f));
            add(static_cast<int>(a) + 1, weight * f);
        }
        most = std::max(most, list.size());
    }
    k.size = static_cast<int>(most);
    k.index.assign(most * static_cast<size_t>(outSize), 0);
    k.weight.assign(k.index.size(), 0.f);
    k.first.assign(static_cast<size_t>(outSize), inSize);
    k.end.assign(static_cast<size_t>(outSize), 0);
    for (size_t o = 0; o < taps.size(); ++o)
        for (size_t t = 0; t < taps[o].size(); ++t) {
            k.index[o * most + t] = taps[o][t].first;
            k.weight[o * most + t] = taps[o][t].second;
            k.first[o] = std::min(k.first[o], taps[o][t].first);
            k.end[o] = std::max(k.end[o], taps[o][t].first + 1);
        }
}

void SoftBloom::Horizontal(const Kernel& k, const V4* in, const std::vector<Span>& inSpan,
                           int inW, int h, V4* out, int outW, std::vector<Span>& outSpan) {
    const int n = k.size;
    for (int r = 0; r < h; ++r) {
        const Span s = inSpan[static_cast<size_t>(r)];
        Span& written = outSpan[static_cast<size_t>(r)];
        written = {};
        if (s.empty()) continue;
        // The outputs whose taps reach into the span (both bounds grow with the output).
        const int lo = static_cast<int>(
            std::upper_bound(k.end.begin(), k.end.end(), s.lo) - k.end.begin());
        const int hi = static_cast<int>(
            std::lower_bound(k.first.begin(), k.first.end(), s.hi) - k.first.begin());
        if (lo >= hi) continue;
        written = {lo, hi};
        const V4* row = in + static_cast<size_t>(r) * inW;
        V4* dst = out + static_cast<size_t>(r) * outW;
        const int* index = k.index.data() + static_cast<size_t>(lo) * n;
        const float* weight = k.weight.data() + static_cast<size_t>(lo) * n;
        for (int o = lo; o < hi; ++o, index += n, weight += n) {
            V4 sum = row[index[0]] * weight[0];
            for (int t = 1; t < n; ++t) sum += row[index[t]] * weight[t];
            dst[o] = sum;
        }
    }
}

void SoftBloom::Vertical(const Kernel& k, const V4* in, const std::vector<Span>& inSpan, int w,
                         V4* out, int outH, float scale, std::vector<Span>& outSpan) {
    const int n = k.size;
    for (int o = 0; o < outH; ++o) {
        V4* dst = out + static_cast<size_t>(o) * w;
        for (int t = 0; t < n; ++t) {
            const int index = k.index[static_cast<size_t>(o) * n + t];
            const float weight = k.weight[static_cast<size_t>(o) * n + t] * scale;
            const Span s = inSpan[static_cast<size_t>(index)];
            if (weight == 0.f || s.empty()) continue;
            const V4* row = in + static_cast<size_t>(index) * w;
            for (int x = s.lo; x < s.hi; ++x) dst[x] += row[x] * weight;
            outSpan[static_cast<size_t>(o)].Add(s);
        }
    }
}

void SoftBloom::Run(const uint8_t* rgba, int w, int h, const float filter[4]) {
    w = std::max(1, w);
    h = std::max(1, h);
    const int w1 = std::max(1, w / 2), h1 = std::max(1, h / 2);
    if (w != w_ || h != h_) {
        w_ = w, h_ = h, w1_ = w1, h1_ = h1;
        BuildKernel(downX0_, w, w1, {{0.f, 1.f}});
        BuildKernel(downX1_, w, w1, {{-1.f, 1.f}, {1.f, 1.f}});
        BuildKernel(downY0_, h, h1, {{0.f, 1.f}});
        BuildKernel(downY1_, h, h1, {{-1.f, 1.f}, {1.f, 1.f}});
        BuildKernel(upX0_, w1, w, {{0.f, 1.f}});
        BuildKernel(upX2_, w1, w, {{-2.f, 1.f}, {2.f, 1.f}});
        BuildKernel(upX1_, w1, w, {{-1.f, 1.f}, {1.f, 1.f}});
        BuildKernel(upY0_, h1, h, {{0.f, 1.f}});
        BuildKernel(upY2_, h1, h, {{-2.f, 1.f}, {2.f, 1.f}});
        BuildKernel(upY1_, h1, h, {{-1.f, 1.f}, {1.f, 1.f}});
        sums_.assign(static_cast<size_t>(w + 2) * 3, 0);
        corners_.assign(static_cast<size_t>(w + 1) * 2, V4{});
        zeros_.assign(static_cast<size_t>(w + 1), V4{});
        darkCorners_.assign(static_cast<size_t>(h + 1), 1);
        cornerSpans_.assign(static_cast<size_t>(h + 1), Span{});
        spans0_.assign(static_cast<size_t>(h), Span{});
        spans1_.assign(static_cast<size_t>(h1), Span{});
        rowSpans_.assign(static_cast<size_t>(std::max(h, h1)), Span{});
        level0_.assign(static_cast<size_t>(w) * h, V4{});
        level1_.assign(static_cast<size_t>(w1) * h1, V4{});
        rows_.assign(static_cast<size_t>(std::max(w1 * h, w * h1)), V4{});
        out_.assign(static_cast<size_t>(w) * h * 4, 255);
    }

    // The bright pass: four bilinear taps half a texel off each texel's centre, i.e. at the
    // corners between texels, each the mean of the four texels round a corner. Corner
    // (a, b) lies between texels a - 1 and a, b - 1 and b (clamped at the edges).
    const float threshold = filter[0], knee = filter[1], kneeWidth = filter[2], curve = filter[3];
    // A texel whose brightest channel is at most this gives no corner any light.
    const int dark = static_cast<int>(std::floor(std::min(knee, threshold) * 255.f));
    constexpr float kMean = 1.f / (4.f * 255.f);
    // Channel planes of one row of corners (padded to whole vectors), four corners at once.
    const int lanes = (w + 1 + 3) / 4;
    planes_.resize(static_cast<size_t>(lanes) * 3);
    V4* pr = planes_.data();
    V4* pg = pr + lanes;
    V4* pb = pg + lanes;
    const V4 zero = {0, 0, 0, 0}, vKnee = {knee, knee, knee, knee},
             vWidth = {kneeWidth, kneeWidth, kneeWidth, kneeWidth},
             vThreshold = {threshold, threshold, threshold, threshold},
             tiny = {0.00001f, 0.00001f, 0.00001f, 0.00001f};
    // Rows of the source with a texel bright enough to light a corner.
    brightRows_.assign(static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = rgba + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, p += 4)
            if (p[0] > dark || p[1] > dark || p[2] > dark) {
                brightRows_[static_cast<size_t>(y)] = 1;
                break;
            }
    }
    // Two rows of corners at a time, each texel row made as soon as both of its are.
    auto cornerRow = [&](int b) {
        const int y0 = std::max(0, b - 1), y1 = std::min(h - 1, b);
        const bool anyBright = brightRows_[static_cast<size_t>(y0)] || brightRows_[static_cast<size_t>(y1)];
        darkCorners_[static_cast<size_t>(b)] = !anyBright;
        cornerSpans_[static_cast<size_t>(b)] = {};
        if (!anyBright) return;
        const uint8_t* r0 = rgba + static_cast<size_t>(y0) * w * 4;
        const uint8_t* r1 = rgba + static_cast<size_t>(y1) * w * 4;
        V4* row = corners_.data() + static_cast<size_t>(b % 2) * (w + 1);
        // Columns of the two rows summed (texel a at a + 1, both edges repeated).
        for (int a = 0; a < w; ++a) {
            const uint8_t* p = r0 + a * 4;
            const uint8_t* q = r1 + a * 4;
            sums_[3 * (a + 1)] = p[0] + q[0];
            sums_[3 * (a + 1) + 1] = p[1] + q[1];
            sums_[3 * (a + 1) + 2] = p[2] + q[2];
        }
        for (int c = 0; c < 3; ++c) {
            sums_[c] = sums_[3 + c];
            sums_[3 * (w + 1) + c] = sums_[3 * w + c];
        }
        float* fr = reinterpret_cast<float*>(pr);
        float* fg = reinterpret_cast<float*>(pg);
        float* fb = reinterpret_cast<float*>(pb);
        for (int a = 0; a <= w; ++a) {
            const int* s0 = &sums_[3 * a];
            fr[a] = static_cast<float>(s0[0] + s0[3]) * kMean;
            fg[a] = static_cast<float>(s0[1] + s0[4]) * kMean;
            fb[a] = static_cast<float>(s0[2] + s0[5]) * kMean;
        }
        for (int l = 0; l < lanes; ++l) {
            V4 br = pr[l] > pg[l] ? pr[l] : pg[l];
            br = br > pb[l] ? br : pb[l];
            V4 rq = br - vKnee;
            rq = rq < zero ? zero : rq;
            rq = rq > vWidth ? vWidth : rq;
            rq = rq * rq * curve;
            const V4 over = br - vThreshold;
            V4 k = (rq > over ? rq : over) / (br > tiny ? br : tiny);
            k = br > vKnee || br > vThreshold ? k : zero;
            pr[l] *= k;
            pg[l] *= k;
            pb[l] *= k;
        }
        Span& lit = cornerSpans_[static_cast<size_t>(b)];
        for (int a = 0; a <= w; ++a) {
            row[a] = V4{fr[a], fg[a], fb[a], 0.f};
            if (fr[a] + fg[a] + fb[a] > 0.f) lit.Add({a, a + 1});
        }
    };
    // Each texel the mean of its four corners; a texel is lit where one of them is.
    auto texelRow = [&](int j) {
        V4* dst = level0_.data() + static_cast<size_t>(j) * w;
        Span corners = cornerSpans_[static_cast<size_t>(j)];
        corners.Add(cornerSpans_[static_cast<size_t>(j) + 1]);
        Span& lit = spans0_[static_cast<size_t>(j)];
        lit = corners.empty() ? Span{} : Span{std::max(0, corners.lo - 1), std::min(w, corners.hi)};
        std::fill(dst, dst + w, zero);
        if (lit.empty()) return;
        const V4* c0 = darkCorners_[static_cast<size_t>(j)]
                           ? zeros_.data()
                           : corners_.data() + static_cast<size_t>(j % 2) * (w + 1);
        const V4* c1 = darkCorners_[static_cast<size_t>(j) + 1]
                           ? zeros_.data()
                           : corners_.data() + static_cast<size_t>((j + 1) % 2) * (w + 1);
        for (int i = lit.lo; i < lit.hi; ++i)
            dst[i] = (c0[i] + c0[i + 1] + c1[i] + c1[i + 1]) * 0.25f;
    };
    for (int b = 0; b <= h; ++b) {
        cornerRow(b);
        if (b > 0) texelRow(b - 1);
    }

    // Halving: the centre tap four times and the four diagonal ones, an eighth each. The
    // diagonal taps are (left + right columns) x (row below + row above).
    std::fill(level1_.begin(), level1_.end(), V4{});
    std::fill(spans1_.begin(), spans1_.end(), Span{});
    // Each horizontal pass is taken up by its vertical one before the next is made, so one
    // buffer of rows does for all (a vertical pass reads only the span just written).
    Horizontal(downX0_, level0_.data(), spans0_, w, h, rows_.data(), w1, rowSpans_);
    Vertical(downY0_, rows_.data(), rowSpans_, w1, level1_.data(), h1, 4.f / 8.f, spans1_);
    Horizontal(downX1_, level0_.data(), spans0_, w, h, rows_.data(), w1, rowSpans_);
    Vertical(downY1_, rows_.data(), rowSpans_, w1, level1_.data(), h1, 1.f / 8.f, spans1_);

    // Back up, added onto the bright pass: a tent of the four taps two texels out along the
    // axes and the four diagonal ones at twice the weight, over twelve.
    Horizontal(upX2_, level1_.data(), spans1_, w1, h1, rows_.data(), w, rowSpans_);
    Vertical(upY0_, rows_.data(), rowSpans_, w, level0_.data(), h, 1.f / 12.f, spans0_);
    Horizontal(upX0_, level1_.data(), spans1_, w1, h1, rows_.data(), w, rowSpans_);
    Vertical(upY2_, rows_.data(), rowSpans_, w, level0_.data(), h, 1.f / 12.f, spans0_);
    Horizontal(upX1_, level1_.data(), spans1_, w1, h1, rows_.data(), w, rowSpans_);
    Vertical(upY1_, rows_.data(), rowSpans_, w, level0_.data(), h, 2.f / 12.f, spans0_);

    // Outside its span a row is zero.
    for (int j = 0; j < h; ++j) {
        const Span s = spans0_[static_cast<size_t>(j)];
        uint8_t* o = out_.data() + static_cast<size_t>(j) * w * 4;
        const int lo = s.empty() ? w : s.lo, hi = s.empty() ? w : s.hi;
        for (int i = 0; i < lo; ++i) o[i * 4] = o[i * 4 + 1] = o[i * 4 + 2] = 0;
        for (int i = hi; i < w; ++i) o[i * 4] = o[i * 4 + 1] = o[i * 4 + 2] = 0;
        if (lo < hi) Quantize(level0_.data() + static_cast<size_t>(j) * w + lo, hi - lo, o + lo * 4);
    }
}

void SoftBloom::Quantize(const V4* in, int n, uint8_t* o) {
    using V4i = int __attribute__((vector_size(16)));
    const V4 lo = {0, 0, 0, 0}, hi = {255, 255, 255, 255}, half = {0.5f, 0.5f, 0.5f, 0.5f};
    for (const V4* end = in + n; in < end; ++in) {
        const V4 v = *in;
        V4 s = v * 255.f + half;
        s = s < lo ? lo : s;
        s = s > hi ? hi : s;
        const V4i q = __builtin_convertvector(s, V4i);
        o[0] = static_cast<uint8_t>(q[0]);
        o[1] = static_cast<uint8_t>(q[1]);
        o[2] = static_cast<uint8_t>(q[2]);
        o += 4;
    }
}

}  // namespace vm
