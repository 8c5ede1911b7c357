#include "SoftBloom.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace vm {
namespace {

// Sizes `v` to n copies of `value` and lets go of any room beyond (a smaller picture after
// a larger one holds no more than it needs).
template <class T>
void Fit(std::vector<T>& v, size_t n, const T& value) {
    v.assign(n, value);
    v.shrink_to_fit();
}

template <class T>
size_t Bytes(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

// Whether one of the n texels at p (4 bytes each) has a colour channel above `dark`: most
// rows of a frame have none, so they are read 16 texels at a time.
bool AnyAbove(const uint8_t* p, int n, int dark) {
    if (dark < 0) return n > 0;
    if (dark >= 255) return false;
    using U8 = uint8_t __attribute__((vector_size(16)));
    using S8 = signed char __attribute__((vector_size(16)));
    const U8 colour = {255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0};
    const U8 limit = U8{} + static_cast<uint8_t>(dark);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        S8 above = {};
        for (int k = 0; k < 4; ++k) {
            U8 v;
            std::memcpy(&v, p + static_cast<size_t>(i + 4 * k) * 4, sizeof v);
            above |= (v & colour) > limit;
        }
        uint64_t half[2];
        std::memcpy(half, &above, sizeof half);
        if (half[0] | half[1]) return true;
    }
    for (const uint8_t* q = p + static_cast<size_t>(i) * 4; i < n; ++i, q += 4)
        if (q[0] > dark || q[1] > dark || q[2] > dark) return true;
    return false;
}

}  // namespace

void SoftBloom::Ring::Resize(int w, int d) {
    width = w;
    depth = d;
    Fit(texels, static_cast<size_t>(w) * d, V4{});
    Fit(spans, static_cast<size_t>(d), Span{});
    Fit(rowOf, static_cast<size_t>(d), -1);
}

size_t SoftBloom::Ring::bytes() const {
    return Bytes(texels) + Bytes(spans) + Bytes(rowOf);
}

size_t SoftBloom::heldBytes() const {
    size_t n = Bytes(planes_) + Bytes(corners_) + Bytes(half_) + Bytes(zeros_) +
               Bytes(darkCorners_) + Bytes(brightRows_) + Bytes(cornerSpans_) + Bytes(outSpans_) +
               Bytes(sums_) + Bytes(out_);
    for (const Ring* r : {&bright_, &downRows0_, &downRows1_, &upRows2_, &upRows0_, &upRows1_})
        n += r->bytes();
    for (const Kernel* k :
         {&downX0_, &downX1_, &downY0_, &downY1_, &upX0_, &upX2_, &upX1_, &upY0_, &upY2_, &upY1_})
        n += Bytes(k->index) + Bytes(k->weight) + Bytes(k->first) + Bytes(k->end);
    return n;
}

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
    Fit(k.index, most * static_cast<size_t>(outSize), 0);
    Fit(k.weight, k.index.size(), 0.f);
    Fit(k.first, static_cast<size_t>(outSize), inSize);
    Fit(k.end, static_cast<size_t>(outSize), 0);
    for (size_t o = 0; o < taps.size(); ++o)
        for (size_t t = 0; t < taps[o].size(); ++t) {
            k.index[o * most + t] = taps[o][t].first;
            k.weight[o * most + t] = taps[o][t].second;
            k.first[o] = std::min(k.first[o], taps[o][t].first);
            k.end[o] = std::max(k.end[o], taps[o][t].first + 1);
        }
}

SoftBloom::Span SoftBloom::Horizontal(const Kernel& k, const V4* row, Span s, V4* dst) {
    if (s.empty()) return {};
    // The outputs whose taps reach into the span (both bounds grow with the output).
    const int lo =
        static_cast<int>(std::upper_bound(k.end.begin(), k.end.end(), s.lo) - k.end.begin());
    const int hi =
        static_cast<int>(std::lower_bound(k.first.begin(), k.first.end(), s.hi) - k.first.begin());
    if (lo >= hi) return {};
    const int n = k.size;
    const int* index = k.index.data() + static_cast<size_t>(lo) * n;
    const float* weight = k.weight.data() + static_cast<size_t>(lo) * n;
    for (int o = lo; o < hi; ++o, index += n, weight += n) {
        V4 sum = row[index[0]] * weight[0];
        for (int t = 1; t < n; ++t) sum += row[index[t]] * weight[t];
        dst[o] = sum;
    }
    return {lo, hi};
}

void SoftBloom::Vertical(const Kernel& k, int o, const Ring& in, float scale, V4* dst,
                         Span& dstSpan) {
    const int n = k.size;
    const int* index = k.index.data() + static_cast<size_t>(o) * n;
    const float* weights = k.weight.data() + static_cast<size_t>(o) * n;
    for (int t = 0; t < n; ++t) {
        const float weight = weights[t] * scale;
        if (weight == 0.f) continue;  // padding
        const Span s = in.span(index[t]);
        if (s.empty()) continue;
        assert(in.rowOf[static_cast<size_t>(index[t] % in.depth)] == index[t]);
        const V4* row = in.row(index[t]);
        for (int x = s.lo; x < s.hi; ++x) dst[x] += row[x] * weight;
        dstSpan.Add(s);
    }
}

template <class Bright, class Half, class Done>
void SoftBloom::Walk(Bright bright, Half half, Done done) const {
    // One step at a time, each the earliest row the next output row waits for (one call of
    // each, so that the compiler can inline the steps into one loop).
    int made0 = 0, made1 = 0;
    for (int j = 0; j < h_;) {
        const size_t sj = static_cast<size_t>(j), so = static_cast<size_t>(made1);
        const int need1 = std::max({upY0_.end[sj], upY2_.end[sj], upY1_.end[sj]});
        const int need0 = made1 < need1 ? std::max(downY0_.end[so], downY1_.end[so]) : j + 1;
        if (made0 < need0) {
            bright(made0++);
        } else if (made1 < need1) {
            half(made1++, made0);
        } else {
            done(j++, made0, made1);
        }
    }
}

void SoftBloom::Resize(int w, int h) {
    const int w1 = std::max(1, w / 2), h1 = std::max(1, h / 2);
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
    Fit(sums_, static_cast<size_t>(w + 2) * 3, 0);
    Fit(corners_, static_cast<size_t>(w + 1) * 2, V4{});
    Fit(zeros_, static_cast<size_t>(w + 1), V4{});
    Fit(planes_, static_cast<size_t>((w + 1 + 3) / 4) * 3, V4{});
    Fit(darkCorners_, static_cast<size_t>(h + 1), uint8_t{1});
    Fit(brightRows_, static_cast<size_t>(h), uint8_t{0});
    Fit(cornerSpans_, static_cast<size_t>(h + 1), Span{});
    Fit(half_, static_cast<size_t>(w1), V4{});
    Fit(out_, static_cast<size_t>(w) * h * 4, uint8_t{0});
    for (size_t i = 3; i < out_.size(); i += 4) out_[i] = 255;
    Fit(outSpans_, static_cast<size_t>(h), Span{});
    // Each ring as deep as the most rows of its pass alive at once, in the order Run walks.
    int brightDepth = 1, downDepth = 1, upDepth = 1;
    Walk([](int) {},
         [&](int o, int made0) {
             const size_t so = static_cast<size_t>(o);
             downDepth =
                 std::max(downDepth, made0 - std::min(downY0_.first[so], downY1_.first[so]));
         },
         [&](int j, int made0, int made1) {
             const size_t sj = static_cast<size_t>(j);
             brightDepth = std::max(brightDepth, made0 - j);
             upDepth = std::max(
                 upDepth, made1 - std::min({upY0_.first[sj], upY2_.first[sj], upY1_.first[sj]}));
         });
    bright_.Resize(w, brightDepth);
    downRows0_.Resize(w1, downDepth);
    downRows1_.Resize(w1, downDepth);
    upRows2_.Resize(w, upDepth);
    upRows0_.Resize(w, upDepth);
    upRows1_.Resize(w, upDepth);
}

uint8_t* SoftBloom::Input(int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (w != w_ || h != h_) Resize(w, h);
    return out_.data();
}

void SoftBloom::RunInPlace(const float filter[4]) {
    // The picture fills every row: each is cleared outside its lit span.
    std::fill(outSpans_.begin(), outSpans_.end(), Span{0, w_});
    Run(out_.data(), w_, h_, filter);
}

void SoftBloom::Run(const uint8_t* rgba, int w, int h, const float filter[4]) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (w != w_ || h != h_) Resize(w, h);

    // The bright pass: four bilinear taps half a texel off each texel's centre, i.e. at the
    // corners between texels, each the mean of the four texels round a corner. Corner
    // (a, b) lies between texels a - 1 and a, b - 1 and b (clamped at the edges).
    const float threshold = filter[0], knee = filter[1], kneeWidth = filter[2], curve = filter[3];
    // A texel whose brightest channel is at most this gives no corner any light.
    const int dark = static_cast<int>(std::floor(std::min(knee, threshold) * 255.f));
    constexpr float kMean = 1.f / (4.f * 255.f);
    // Channel planes of one row of corners (padded to whole vectors), four corners at once.
    const int lanes = (w + 1 + 3) / 4;
    V4* pr = planes_.data();
    V4* pg = pr + lanes;
    V4* pb = pg + lanes;
    const V4 zero = {0, 0, 0, 0}, vKnee = {knee, knee, knee, knee},
             vWidth = {kneeWidth, kneeWidth, kneeWidth, kneeWidth},
             vThreshold = {threshold, threshold, threshold, threshold},
             tiny = {0.00001f, 0.00001f, 0.00001f, 0.00001f};
    // Rows of the source with a texel bright enough to light a corner.
    for (int y = 0; y < h; ++y)
        brightRows_[static_cast<size_t>(y)] =
            AnyAbove(rgba + static_cast<size_t>(y) * w * 4, w, dark);
    // Two rows of corners at a time, each texel row made as soon as both of its are.
    auto cornerRow = [&](int b) {
        const int y0 = std::max(0, b - 1), y1 = std::min(h - 1, b);
        const bool anyBright =
            brightRows_[static_cast<size_t>(y0)] || brightRows_[static_cast<size_t>(y1)];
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
        V4* dst = bright_.row(j);
        bright_.rowOf[static_cast<size_t>(j % bright_.depth)] = j;
        Span corners = cornerSpans_[static_cast<size_t>(j)];
        corners.Add(cornerSpans_[static_cast<size_t>(j) + 1]);
        Span& lit = bright_.span(j);
        lit = corners.empty() ? Span{} : Span{std::max(0, corners.lo - 1), std::min(w, corners.hi)};
        if (lit.empty()) return;  // the slot is all zero (left so by its last row)
        const V4* c0 = darkCorners_[static_cast<size_t>(j)]
                           ? zeros_.data()
                           : corners_.data() + static_cast<size_t>(j % 2) * (w + 1);
        const V4* c1 = darkCorners_[static_cast<size_t>(j) + 1]
                           ? zeros_.data()
                           : corners_.data() + static_cast<size_t>((j + 1) % 2) * (w + 1);
        for (int i = lit.lo; i < lit.hi; ++i)
            dst[i] = (c0[i] + c0[i + 1] + c1[i] + c1[i + 1]) * 0.25f;
    };
    // A row of each horizontal pass into its ring.
    auto horizontal = [](const Kernel& k, const V4* row, Span s, Ring& out, int r) {
        out.span(r) = Horizontal(k, row, s, out.row(r));
        out.rowOf[static_cast<size_t>(r % out.depth)] = r;
    };
    // The bright row r, and its rows of the halving's two horizontal passes.
    auto brightRow = [&](int r) {
        for (int b = r == 0 ? 0 : r + 1; b <= r + 1; ++b) cornerRow(b);  // the first row makes two
        texelRow(r);
        horizontal(downX0_, bright_.row(r), bright_.span(r), downRows0_, r);
        horizontal(downX1_, bright_.row(r), bright_.span(r), downRows1_, r);
    };
    // Halving: the centre tap four times and the four diagonal ones, an eighth each. The
    // diagonal taps are (left + right columns) x (row below + row above). Then the half-size
    // row's rows of the way up.
    auto halfRow = [&](int o, int) {
        V4* row = half_.data();
        Span s;
        Vertical(downY0_, o, downRows0_, 4.f / 8.f, row, s);
        Vertical(downY1_, o, downRows1_, 1.f / 8.f, row, s);
        horizontal(upX2_, row, s, upRows2_, o);
        horizontal(upX0_, row, s, upRows0_, o);
        horizontal(upX1_, row, s, upRows1_, o);
        if (!s.empty()) std::fill(row + s.lo, row + s.hi, zero);
    };
    // Back up, added onto the bright pass: a tent of the four taps two texels out along the
    // axes and the four diagonal ones at twice the weight, over twelve. Outside its span a
    // row is zero, and so is the output's row outside the span it had last time.
    auto outputRow = [&](int j, int, int) {
        V4* row = bright_.row(j);
        Span& s = bright_.span(j);
        Vertical(upY0_, j, upRows2_, 1.f / 12.f, row, s);
        Vertical(upY2_, j, upRows0_, 1.f / 12.f, row, s);
        Vertical(upY1_, j, upRows1_, 2.f / 12.f, row, s);
        uint8_t* o = out_.data() + static_cast<size_t>(j) * w * 4;
        Span& was = outSpans_[static_cast<size_t>(j)];
        const int lo = s.empty() ? was.hi : s.lo, hi = s.empty() ? was.hi : s.hi;
        for (int i = was.lo; i < std::min(lo, was.hi); ++i)
            o[i * 4] = o[i * 4 + 1] = o[i * 4 + 2] = 0;
        for (int i = std::max(hi, was.lo); i < was.hi; ++i)
            o[i * 4] = o[i * 4 + 1] = o[i * 4 + 2] = 0;
        was = s;
        if (s.empty()) return;
        Quantize(row + lo, hi - lo, o + lo * 4);
        std::fill(row + lo, row + hi, zero);  // ready for the slot's next row
    };
    Walk(brightRow, halfRow, outputRow);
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
