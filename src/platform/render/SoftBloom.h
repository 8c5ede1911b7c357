#pragma once
// The bloom chain of a small picture on the CPU: the soft-knee bright pass (bloom_pre.frag),
// one halving (bloom_down.frag) and the way back up (bloom_up.frag) added onto the bright
// pass, with the shaders' taps and bilinear filtering (clamped at the edges), in float.
// Under a software rasteriser each of those passes would wait for the one before it to be
// rasterised by every worker; on the CPU the whole chain costs less than one such wait.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vm {

class SoftBloom {
  public:
    // `rgba`: w x h pixels, 4 bytes each, rows in order (either direction: the filters are
    // symmetric). `filter` as the shaders' _Filter: (threshold, threshold - knee, 2 knee,
    // 0.25 / knee).
    void Run(const uint8_t* rgba, int w, int h, const float filter[4]);
    // The same without a copy of the picture: it is read into Input(w, h) (the output's own
    // buffer, w x h x 4 bytes) and RunInPlace replaces it by its blurred bright parts (each
    // output row is written after the last read of its input row). Alpha stays as read.
    uint8_t* Input(int w, int h);
    void RunInPlace(const float filter[4]);

    // The blurred bright parts at the source's size, 4 bytes a pixel (alpha 255), as the
    // GPU chain leaves them in its first level.
    const std::vector<uint8_t>& pixels() const { return out_; }
    int width() const { return w_; }
    int height() const { return h_; }
    // The heap memory held between runs (the output and the working rows and tables).
    size_t heldBytes() const;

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
    // The last `depth` rows of a pass (row r in slot r % depth), each with its span: every
    // pass is taken up a few rows behind the one before it, so no pass is held whole.
    struct Ring {
        int width = 0, depth = 0;
        std::vector<V4> texels;
        std::vector<Span> spans;
        std::vector<int> rowOf;  // which row each slot holds (checked in debug builds)
        void Resize(int w, int d);
        V4* row(int r) { return texels.data() + static_cast<size_t>(r % depth) * width; }
        const V4* row(int r) const {
            return texels.data() + static_cast<size_t>(r % depth) * width;
        }
        Span& span(int r) { return spans[static_cast<size_t>(r % depth)]; }
        const Span& span(int r) const { return spans[static_cast<size_t>(r % depth)]; }
        size_t bytes() const;
    };
    // Bilinear taps at `offsets` (in source texels, each with a weight) of an output of
    // `outSize` over a source of `inSize`, centres aligned as texture coordinates are.
    static void BuildKernel(Kernel& k, int inSize, int outSize,
                            std::initializer_list<std::pair<float, float>> offsets);
    // dst (outW wide) = `row` through k, only where the row's span `s` reaches; returns the
    // span written (the rest of dst is left as it was).
    static Span Horizontal(const Kernel& k, const V4* row, Span s, V4* dst);
    // dst += output row `o` of the columns of `in`'s rows through k, scaled, each source
    // row only over its span; `dstSpan` grows by what is added.
    static void Vertical(const Kernel& k, int o, const Ring& in, float scale, V4* dst,
                         Span& dstSpan);
    // n texels to bytes (alpha left alone).
    static void Quantize(const V4* in, int n, uint8_t* out);
    // Sizes the kernels and the rings for w x h.
    void Resize(int w, int h);
    // Walks the chain in the order Run makes its rows: `bright(r)` makes the bright pass's
    // row r and its halving's rows; `half(o)` the half-size row o (all the bright rows it
    // reads made) and its rows of the way up; `done(j)` the output row j (the half-size rows
    // its way up reads made). `done` is also told how many rows of each there are then.
    template <class Bright, class Half, class Done>
    void Walk(Bright bright, Half half, Done done) const;

    int w_ = 0, h_ = 0, w1_ = 0, h1_ = 0;
    std::vector<V4> planes_, corners_, half_;
    std::vector<V4> zeros_;
    std::vector<uint8_t> darkCorners_, brightRows_;
    std::vector<Span> cornerSpans_;
    std::vector<int> sums_;
    std::vector<uint8_t> out_;
    std::vector<Span> outSpans_;  // of out_'s rows, outside which they are black
    // Every row of a ring and half_ is left zero once used, so a row is made only over its
    // span. The bright pass's rows (the final sum is made in place), the halving's two row passes
    // (centre; diagonal columns) and the way up's three (two texels out; centre; one out).
    Ring bright_, downRows0_, downRows1_, upRows2_, upRows0_, upRows1_;
    // Kernels for the current sizes: down (centre; the two diagonal columns), up (centre;
    // two texels out; one texel out).
    Kernel downX0_, downX1_, downY0_, downY1_;
    Kernel upX0_, upX2_, upX1_, upY0_, upY2_, upY1_;
};

}  // namespace vm
