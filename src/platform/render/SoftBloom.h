#pragma once
// The bloom chain of a small picture on the CPU: the soft-knee bright pass (bloom_pre.frag),
// one halving (bloom_down.frag) and the way back up (bloom_up.frag) added onto the bright
// pass, with the shaders' taps and bilinear filtering (clamped at the edges), in float.
// Under a software rasteriser each of those passes would wait for the one before it to be
// rasterised by every worker; on the CPU the whole chain costs less than one such wait.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace vm {

class SoftBloom {
  public:
    // `rgba`: w x h pixels, 4 bytes each, rows in order (either direction: the filters are
    // symmetric). `filter` as the shaders' _Filter: (threshold, threshold - knee, 2 knee,
    // 0.25 / knee).
    void Run(const uint8_t* rgba, int w, int h, const float filter[4]);

    // The blurred bright parts at the source's size, 4 bytes a pixel (alpha 255), as the
    // GPU chain leaves them in its first level.
    const std::vector<uint8_t>& pixels() const { return out_; }
    int width() const { return w_; }
    int height() const { return h_; }

  private:
    using V4 = float __attribute__((vector_size(16)));
    // For each output position of a 1-D pass, the `size` source positions and weights it
    // sums (padded with zero weights, so that every output has as many).
    struct Kernel {
        int size = 0;
        std::vector<int> index;
        std::vector<float> weight;
        std::vector<int> first, end;  // the source positions each output reaches, [first, end)
    };
    // The columns [lo, hi) of a row outside which it is all zero (empty: lo >= hi).
    struct Span {
        int lo = 0, hi = 0;
        bool empty() const { return lo >= hi; }
        void Add(Span s) {
            if (s.empty()) return;
            if (empty()) {
                *this = s;
                return;
            }
            lo = std::min(lo, s.lo);
            hi = std::max(hi, s.hi);
        }
    };
    // Bilinear taps at `offsets` (in source texels, each with a weight) of an output of
    // `outSize` over a source of `inSize`, centres aligned as texture coordinates are.
    static void BuildKernel(Kernel& k, int inSize, int outSize,
                            std::initializer_list<std::pair<float, float>> offsets);
    // out (outW x h) = each row of in (inW x h) through k, only where the row's span
    // (`inSpan`) reaches; `outSpan` gets the spans written (the rest of out is left as it was).
    static void Horizontal(const Kernel& k, const V4* in, const std::vector<Span>& inSpan,
                           int inW, int h, V4* out, int outW, std::vector<Span>& outSpan);
    // out (w x outH) += each column of in through k, scaled, each source row only over its
    // span; `outSpan` grows by what is added.
    static void Vertical(const Kernel& k, const V4* in, const std::vector<Span>& inSpan, int w,
                         V4* out, int outH, float scale, std::vector<Span>& outSpan);
    // n texels to bytes (alpha left alone).
    static void Quantize(const V4* in, int n, uint8_t* out);

    int w_ = 0, h_ = 0, w1_ = 0, h1_ = 0;
    std::vector<V4> planes_, corners_, level0_, level1_, rows_;
    std::vector<V4> zeros_;
    std::vector<uint8_t> darkCorners_, brightRows_;
    // Of the corners' rows, level0's, level1's and the passes' rows in between.
    std::vector<Span> cornerSpans_, spans0_, spans1_, rowSpans_;
    std::vector<int> sums_;
    std::vector<uint8_t> out_;
    // Kernels for the current sizes: down (centre; the two diagonal columns), up (centre;
    // two texels out; one texel out).
    Kernel downX0_, downX1_, downY0_, downY1_;
    Kernel upX0_, upX2_, upX1_, upY0_, upY2_, upY1_;
};

}  // namespace vm
