// The glow's bright pass and blur on the CPU (SoftBloom), without GL: its filters keep a
// flat picture flat (weights that sum to one, clamped edges), the soft knee decides what
// glows, and one bright texel spreads evenly and not far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/SoftBloom.h"

namespace vm {
namespace {

struct Filter {
    float v[4];
};
// As the glow effect builds "_Filter".
Filter FilterOf(float threshold, float softThreshold) {
    const float knee = threshold * softThreshold;
    return {{threshold, threshold - knee, 2.f * knee, 0.25f / (knee + 0.00001f)}};
}

std::vector<uint8_t> Flat(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b;
    return px;
}

const uint8_t* At(const SoftBloom& s, int x, int y) {
    return &s.pixels()[(static_cast<size_t>(y) * s.width() + x) * 4];
}

TEST(SoftBloomTest, AFlatPictureGivesAFlatGlowOfTwiceItsBrightPart) {
    // The bright pass of each texel, then the halving and the way back up added onto it:
    // with weights that sum to one and clamped edges a flat picture stays flat, at twice
    // the bright pass. Sizes include odd ones and a single texel.
    struct Case {
        int w, h;
        uint8_t r, g, b;
        float threshold, soft;
    } cases[] = {
        {320, 180, 255, 255, 255, 0.9f, 0.3f},   // white: above the threshold
        {81, 45, 255, 140, 51, 0.9f, 0.3f},      // one full channel decides, colour kept
        {40, 22, 235, 235, 235, 0.95f, 0.1f},    // inside the soft knee
        {17, 9, 200, 200, 200, 0.9f, 0.3f},      // below the knee: nothing
        {5, 3, 250, 250, 250, 0.9f, 0.f},        // a hard threshold
        {1, 1, 255, 255, 255, 0.5f, 0.5f},
        {1, 37, 255, 255, 255, 0.9f, 0.3f},      // one column
        {37, 1, 255, 255, 255, 0.9f, 0.3f},      // one row
        {2, 3, 255, 255, 255, 0.9f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << int(c.r));
        const Filter f = FilterOf(c.threshold, c.soft);
        const std::vector<uint8_t> px = Flat(c.w, c.h, c.r, c.g, c.b);
        SoftBloom s;
        s.Run(px.data(), c.w, c.h, f.v);
        ASSERT_EQ(s.width(), c.w);
        ASSERT_EQ(s.height(), c.h);
        ASSERT_EQ(s.pixels().size(), px.size());
        const float rgb[3] = {c.r / 255.f, c.g / 255.f, c.b / 255.f};
        const float br = std::max({rgb[0], rgb[1], rgb[2]});
        float rq = std::clamp(br - f.v[1], 0.f, f.v[2]);
        rq = f.v[3] * rq * rq;
        const float k = std::max(rq, br - f.v[0]) / std::max(br, 0.00001f);
        for (int ch = 0; ch < 3; ++ch) {
            const int want = static_cast<int>(std::min(1.f, 2.f * k * rgb[ch]) * 255.f + 0.5f);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    ASSERT_NEAR(At(s, x, y)[ch], want, 1) << "at " << x << "," << y << " ch " << ch;
        }
        EXPECT_EQ(At(s, 0, 0)[3], 255);
    }
}

TEST(SoftBloomTest, ABrightSpotSpreadsEvenlyAndFadesWithinAFewTexels) {
    // A white 4 x 4 block (texels 30-33, 22-25) on dark grey: mirror-symmetric about the
    // line between texels 31 and 32 (and 23 and 24), which the halving keeps.
    const int w = 64, h = 48;
    std::vector<uint8_t> px = Flat(w, h, 30, 30, 30);
    for (int y = 22; y <= 25; ++y)
        for (int x = 30; x <= 33; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = 255;
        }
    const Filter f = FilterOf(0.8f, 0.5f);
    SoftBloom s;
    s.Run(px.data(), w, h, f.v);
    auto value = [&](int x, int y) { return static_cast<int>(At(s, x, y)[0]); };
    EXPECT_GT(value(31, 23), 40);
    for (int d = 0; d < 10; ++d) {
        SCOPED_TRACE(d);
        EXPECT_NEAR(value(31 - d, 23), value(32 + d, 23), 1);
        EXPECT_NEAR(value(31, 23 - d), value(31, 24 + d), 1);
        EXPECT_NEAR(value(31 - d, 23), value(31, 23 - d), 1) << "as wide as it is tall";
        EXPECT_GE(value(31 - d, 23), value(31 - d - 1, 23)) << "fades outwards";
    }
    EXPECT_GT(value(28, 23), 0) << "spills past the block";
    // The dark grey around it is below the knee, and the blur reaches only so far.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x < 30 - 12 || x > 33 + 12 || y < 22 - 12 || y > 25 + 12) {
                ASSERT_EQ(value(x, y), 0) << "at " << x << "," << y;
            }
        }
}

TEST(SoftBloomTest, ASpotGlowsTheSameInEveryRowAndLeavesNothingBehind) {
    // The passes go down the picture a few rows behind one another: a spot's glow must not
    // depend on where in that walk it falls, nor on what the run before left. Moved by two
    // rows (one of the half-size level) it is the same glow moved, byte for byte, and
    // nothing is left where the last one was.
    const int w = 24, h = 90, spotX = 10, first = 14, last = 74;
    const Filter f = FilterOf(0.9f, 0.3f);
    auto spotAt = [&](int y0) {
        std::vector<uint8_t> px = Flat(w, h, 20, 20, 20);
        for (int y = y0; y < y0 + 2; ++y)
            for (int x = spotX; x < spotX + 2; ++x) {
                uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = 255, p[1] = 230, p[2] = 200;
            }
        return px;
    };
    SoftBloom alone;
    const std::vector<uint8_t> spot = spotAt(first);
    alone.Run(spot.data(), w, h, f.v);
    const std::vector<uint8_t> want = alone.pixels();
    ASSERT_GT(want[(static_cast<size_t>(first) * w + spotX) * 4], 0);
    ASSERT_EQ(want[(static_cast<size_t>(first - 13) * w + spotX) * 4], 0)
        << "glow clear of the edge";
    SoftBloom s;  // one object for the whole walk, as the renderer keeps it
    for (int y0 : {last, first + 2, 40, 42, first + 6, last - 2, first, 56, 58, 60, 62, 64}) {
        SCOPED_TRACE(y0);
        const std::vector<uint8_t> px = spotAt(y0);
        s.Run(px.data(), w, h, f.v);
        const int dy = y0 - first;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    const int from = y - dy;  // where the first spot's glow had it
                    uint8_t expect = 0;
                    if (ch == 3)
                        expect = 255;
                    else if (from >= 0 && from < h)
                        expect = want[(static_cast<size_t>(from) * w + x) * 4 + ch];
                    ASSERT_EQ(At(s, x, y)[ch], expect) << "at " << x << "," << y << " ch " << ch;
                }
    }
    const std::vector<uint8_t> dark = Flat(w, h, 20, 20, 20);
    s.Run(dark.data(), w, h, f.v);
    for (size_t i = 0; i < s.pixels().size(); i += 4)
        ASSERT_EQ(s.pixels()[i] | s.pixels()[i + 1] | s.pixels()[i + 2], 0) << i / 4;
}

TEST(SoftBloomTest, RunningInPlaceGivesTheSameGlow) {
    // Dark noise (below the knee: no glow, so the output must not keep it) with a few
    // bright texels; the last picture after the others, on an object whose rows still hold
    // the last glow's spans; odd sizes included.
    const Filter f = FilterOf(0.8f, 0.3f);
    SoftBloom copy, inPlace;
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (auto [w, h] : {std::pair{37, 23}, {480, 270}, {1, 5}, {480, 270}}) {
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (uint8_t& v : px) v = static_cast<uint8_t>(next() % 120);
        for (int spot = 0; spot < 12; ++spot) {
            const size_t at = next() % (static_cast<size_t>(w) * h) * 4;
            px[at] = px[at + 1] = px[at + 2] = 255;
        }
        copy.Run(px.data(), w, h, f.v);
        std::copy(px.begin(), px.end(), inPlace.Input(w, h));
        inPlace.RunInPlace(f.v);
        ASSERT_EQ(inPlace.pixels().size(), copy.pixels().size());
        for (size_t i = 0; i < px.size(); ++i) {
            if (i % 4 == 3) continue;  // alpha stays as read in place
            ASSERT_EQ(inPlace.pixels()[i], copy.pixels()[i]) << w << "x" << h << " at " << i;
        }
    }
}

TEST(SoftBloomTest, RunningAgainAtAnotherSizeStartsAfresh) {
    const Filter f = FilterOf(0.9f, 0.3f);
    SoftBloom s;
    const std::vector<uint8_t> white = Flat(32, 16, 255, 255, 255);
    s.Run(white.data(), 32, 16, f.v);
    const std::vector<uint8_t> dark = Flat(20, 30, 10, 10, 10);
    s.Run(dark.data(), 20, 30, f.v);
    ASSERT_EQ(s.width(), 20);
    ASSERT_EQ(s.height(), 30);
    for (size_t i = 0; i < s.pixels().size(); i += 4)
        ASSERT_EQ(s.pixels()[i] | s.pixels()[i + 1] | s.pixels()[i + 2], 0) << i / 4;
    // And back: the same size twice gives the same picture, nothing left over from before.
    s.Run(white.data(), 32, 16, f.v);
    const std::vector<uint8_t> first = s.pixels();
    s.Run(dark.data(), 20, 30, f.v);
    s.Run(white.data(), 32, 16, f.v);
    EXPECT_EQ(s.pixels(), first);
}

}  // namespace
}  // namespace vm
