// Texture formats and pixels made on demand (no GL needed).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/Texture.h"
#include "platform/ui/Font.h"

namespace vm {
namespace {

using Px = std::array<uint8_t, 4>;

TEST(TextureTest, EveryFormatReadsAsRgbaAndWrongSizesArePaddedTransparent) {
    struct Case {
        const char* what;
        Texture::Format format;
        std::vector<uint8_t> given;
        Px first, last;
    };
    const Case cases[] = {
        {"rgba", Texture::Format::rgba, {10, 20, 30, 40, 50, 60, 70, 80}, {10, 20, 30, 40},
         {50, 60, 70, 80}},
        {"alpha reads white", Texture::Format::alpha, {7, 200}, {255, 255, 255, 7},
         {255, 255, 255, 200}},
        {"short rgba", Texture::Format::rgba, {1, 2, 3, 4}, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {"short alpha", Texture::Format::alpha, {9}, {255, 255, 255, 9}, {255, 255, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Texture t(2, 1, c.format, c.given, "t");
        EXPECT_EQ(t.pixels().size(), 2u * size_t(t.bytesPerPixel()));
        EXPECT_EQ(t.PixelAt(0, 0), c.first);
        EXPECT_EQ(t.PixelAt(1, 0), c.last);
        EXPECT_EQ(t.PixelAt(2, 0), (Px{0, 0, 0, 0}));  // outside
        EXPECT_EQ(log.Contains("missing pixels are transparent"),
                  c.given.size() != t.pixels().size());
    }
}

TEST(TextureTest, ASourceRunsOnlyWhenThePixelsAreFirstNeeded) {
    auto calls = std::make_shared<int>(0);
    const size_t before = Texture::CpuBytes();
    Texture t(4, 2, Texture::Format::alpha, [calls] {
        ++*calls;
        return std::vector<uint8_t>(8, 128);
    });
    EXPECT_EQ(*calls, 0);
    EXPECT_EQ(t.width(), 4);
    EXPECT_EQ(Texture::CpuBytes(), before);  // nothing held yet
    EXPECT_EQ(t.PixelAt(3, 1), (Px{255, 255, 255, 128}));
    t.Prepare();
    EXPECT_EQ(t.pixels().size(), 8u);
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(Texture::CpuBytes(), before + 8);
    // Asked for, the mip chain is made ahead with the pixels (2x1 and 1x1) when the sampling
    // wants one.
    Texture soon(4, 2, Texture::Format::alpha, [] { return std::vector<uint8_t>(8, 1); });
    soon.Prepare(true);
    EXPECT_EQ(Texture::CpuBytes(), before + 8 + 8 + 2 + 1);
    Texture plain(4, 2, Texture::Format::alpha, [] { return std::vector<uint8_t>(8, 1); });
    plain.mipmaps = false;
    plain.Prepare(true);
    EXPECT_EQ(Texture::CpuBytes(), before + 8 + 8 + 2 + 1 + 8);

    // Pixels handed over at creation are used first; a source that makes the wrong amount
    // is padded like given pixels.
    Texture handed(2, 1, Texture::Format::rgba, [calls] {
        ++*calls;
        return std::vector<uint8_t>{};
    }, "handed", std::vector<uint8_t>(8, 3));
    EXPECT_EQ(handed.PixelAt(1, 0), (Px{3, 3, 3, 3}));
    EXPECT_EQ(*calls, 1);
    LogCapture log;
    Texture broken(2, 1, Texture::Format::rgba, [] { return std::vector<uint8_t>(3, 1); }, "b");
    EXPECT_EQ(broken.pixels().size(), 8u);
    EXPECT_TRUE(log.Contains("its source made 3 bytes"));

    // Changing pixels in place keeps them: there is no source to make them again.
    Texture edited(1, 1, Texture::Format::alpha, [] { return std::vector<uint8_t>{5}; });
    edited.mutablePixels()[0] = 6;
    EXPECT_EQ(edited.PixelAt(0, 0)[3], 6);
}

TEST(TextureTest, TheBackgroundWorkerMakesQueuedPixelsOnce) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    std::vector<std::shared_ptr<Texture>> textures;
    for (int i = 0; i < 8; ++i) {
        textures.push_back(std::make_shared<Texture>(
            16, 16, Texture::Format::alpha, [calls, i] {
                ++*calls;
                return std::vector<uint8_t>(256, uint8_t(i));
            }));
        Texture::PrepareInBackground(textures.back());
    }
    // Asking on this thread while the worker is at it makes nothing twice.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(textures[size_t(i)]->PixelAt(15, 15)[3], i);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (*calls < 8 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(*calls, 8);
    // A queued texture that is dropped is not kept alive by the queue.
    std::weak_ptr<Texture> gone;
    {
        auto t = std::make_shared<Texture>(1, 1, Texture::Format::alpha,
                                           [] { return std::vector<uint8_t>{1}; });
        Texture::PrepareInBackground(t);
        gone = t;
    }
    // The worker may be making it this very moment (it holds it while it does), but lets go
    // once done; a queue that kept it would keep it for good.
    const auto lets_go = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gone.expired() && std::chrono::steady_clock::now() < lets_go)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(gone.expired());
}

TEST(TextureTest, PixelsMadeAheadAreHeldPackedAndReadBackAsMade) {
    // A shape on an empty ground packs; noise does not, and is held as made.
    auto disc = [] {
        std::vector<uint8_t> px(64 * 64, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if ((x - 32) * (x - 32) + (y - 32) * (y - 32) < 400) px[size_t(y * 64 + x)] = 200;
        return px;
    };
    auto noise = [] {
        std::vector<uint8_t> px(64 * 64);
        uint32_t r = 12345;
        for (uint8_t& b : px) b = uint8_t((r = r * 1664525u + 1013904223u) >> 24);
        return px;
    };
    const size_t chain = 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1;  // below 64x64
    auto calls = std::make_shared<int>(0);
    const size_t before = Texture::CpuBytes();
    Texture shape(64, 64, Texture::Format::alpha, [calls, disc] {
        ++*calls;
        return disc();
    });
    shape.PrepareAhead(true);
    EXPECT_EQ(*calls, 1);
    EXPECT_LT(Texture::CpuBytes() - before, size_t(64 * 64) / 4);
    const size_t packed = Texture::CpuBytes();
    shape.PrepareAhead(true);  // already made: nothing changes
    shape.Prepare(true);
    EXPECT_EQ(Texture::CpuBytes(), packed);
    // Read, it is unpacked (with its chain), not made again.
    EXPECT_EQ(shape.pixels(), disc());
    EXPECT_EQ(shape.PixelAt(32, 32), (Px{255, 255, 255, 200}));
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(Texture::CpuBytes() - before, size_t(64 * 64) + chain);

    Texture grain(64, 64, Texture::Format::alpha, noise);
    const size_t beforeGrain = Texture::CpuBytes();
    grain.PrepareAhead(false);
    EXPECT_EQ(Texture::CpuBytes() - beforeGrain, size_t(64 * 64));
    EXPECT_EQ(grain.pixels(), noise());

    // Pixels changed in place after packing start from the pixels as made.
    Texture edited(64, 64, Texture::Format::alpha, disc);
    edited.PrepareAhead();
    edited.mutablePixels()[0] = 9;
    EXPECT_EQ(edited.PixelAt(0, 0)[3], 9);
    EXPECT_EQ(edited.PixelAt(32, 32)[3], 200);
}

TEST(FontTest, AdvancesMatchEveryAtlasAndAtlasesHoldOneByteAPixel) {
    const Font* f = Font::Get(false);
    ASSERT_NE(f, nullptr);
    for (float px : {20.f, 40.f, 90.f}) {
        SCOPED_TRACE(px);
        const Font::Level& level = f->LevelFor(px);
        ASSERT_TRUE(level.atlas);
        EXPECT_EQ(level.atlas->format(), Texture::Format::alpha);
        EXPECT_EQ(level.atlas->pixels().size(),
                  size_t(level.atlas->width()) * size_t(level.atlas->height()));
        // Layout measures with the font's advances and draws with the atlas's glyphs.
        for (const char* s : {"A", "W", "i", "0", " ", "\xC3\xA9"}) {
            const std::string_view text = s;
            size_t i = 0;
            const int slot = f->Slot(Font::NextCodepoint(text, i));
            ASSERT_GE(slot, 0);
            EXPECT_NEAR(level.glyphs[size_t(slot)].advance, f->Advance(slot), 1e-5f) << s;
        }
    }
}

}  // namespace
}  // namespace vm
