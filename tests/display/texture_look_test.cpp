// Textures through the GLES renderer: single-channel coverage, pixels made on demand and
// let go after upload, and the mip chains made on the CPU.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "support/HiddenGl.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderers.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Texture.h"

namespace vm {
namespace {

constexpr Color kBackground{0.1f, 0.1f, 0.2f, 1};

// A hidden 320x240 window: one world unit is 24 pixels, the origin at pixel (160, 120).
class TextureDisplay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testgl::InitVideo(); }
    static void TearDownTestSuite() { testgl::QuitVideo(); }
    void SetUp() override { Open(); }
    void TearDown() override {
        Close();
        Screen::width = 1280;
        Screen::height = 720;
    }
    void Open() {
        testgl::Open("texture test", window_, gl_);
        scene_ = std::make_unique<Scene>();
        scene_->EmplaceSystem<RenderSystem>(*scene_);
        SceneObject* cam = scene_->CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform().SetPosition({0, 0, -10});
        auto* camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 5;
        camera->backgroundColor = kBackground;
    }
    void Close() {
        scene_.reset();
        testgl::Close(window_, gl_);
    }
    SpriteRenderer* Square(Vec2 at, Vec2 size, std::shared_ptr<Texture> tex, Color c) {
        SceneObject* o = scene_->CreateObject("Square");
        o->transform().SetPosition({at.x, at.y, 0});
        auto* s = o->AddComponent<SpriteRenderer>();
        s->sprite.texture = std::move(tex);
        s->size = size;
        s->color = c;
        return s;
    }
    void Frame() {
        scene_->Frame(1.f / 60.f);
        ASSERT_TRUE(ReadFramebuffer(pixels_, w_, h_));
    }
    // The pixel at world (x, y) as 0..255 channels.
    std::array<int, 3> At(float x, float y) const {
        const int px = 160 + int(std::floor(x * 24)), py = 120 + int(std::floor(y * 24));
        const size_t i = (size_t(h_ - 1 - py) * size_t(w_) + size_t(px)) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    static std::array<int, 3> Over(Color c, float alpha) {
        auto ch = [&](float top, float under) {
            return int(std::lround((top * alpha + under * (1 - alpha)) * 255));
        };
        return {ch(c.r, kBackground.r), ch(c.g, kBackground.g), ch(c.b, kBackground.b)};
    }
    static void ExpectNear(std::array<int, 3> got, std::array<int, 3> want, int tolerance) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[size_t(i)], want[size_t(i)], tolerance) << i;
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<Scene> scene_;
    std::vector<uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

TEST_F(TextureDisplay, CoverageTexturesDrawWhiteWithTheirAlphaLikeTheirRgbaTwins) {
    // Opaque on the left, a quarter on the right; tinted orange.
    const Color tint{1, 0.5f, 0, 1};
    auto alpha = std::make_shared<Texture>(2, 1, Texture::Format::alpha,
                                           std::vector<uint8_t>{255, 64}, "coverage");
    auto rgba = std::make_shared<Texture>(
        2, 1, std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 255, 64}, "twin");
    for (auto* t : {alpha.get(), rgba.get()}) t->smooth = false;
    Square({-3, 0}, {4, 2}, alpha, tint);
    Square({3, 0}, {4, 2}, rgba, tint);
    Frame();
    for (float x : {-3.f, 3.f}) {
        SCOPED_TRACE(x);
        ExpectNear(At(x - 1, 0), Over(tint, 1), 2);
        ExpectNear(At(x + 1, 0), Over(tint, 64 / 255.f), 3);
    }
    EXPECT_EQ(At(-4, 0), At(2, 0));
    EXPECT_EQ(At(-2, 0), At(4, 0));
}

TEST_F(TextureDisplay, MadePixelsAreLetGoAfterUploadAndMadeAgainForANewContext) {
    auto calls = std::make_shared<int>(0);
    auto tex = std::make_shared<Texture>(8, 8, Texture::Format::alpha, [calls] {
        ++*calls;
        std::vector<uint8_t> px(64, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x) px[size_t(y * 8 + x)] = 255;  // the left half
        return px;
    });
    tex->smooth = false;
    tex->Prepare();
    const size_t held = Texture::CpuBytes();
    Square({0, 0}, {4, 4}, tex, Color::White());
    Frame();
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(Texture::CpuBytes(), held - 64);
    ExpectNear(At(-1, 0), Over(Color::White(), 1), 2);
    ExpectNear(At(1, 0), Over(Color::White(), 0), 2);
    Frame();
    EXPECT_EQ(*calls, 1);  // drawn again from GL

    // A new context has none of the old textures: the source makes them again.
    Close();
    Open();
    Square({0, 0}, {4, 4}, tex, Color::White());
    Frame();
    EXPECT_EQ(*calls, 2);
    ExpectNear(At(-1, 0), Over(Color::White(), 1), 2);
    ExpectNear(At(1, 0), Over(Color::White(), 0), 2);
}

TEST_F(TextureDisplay, MipChainsAverageWhatIsDrawnSmallAndAreCompleteAtAnySize) {
    // One lit column in four: drawn sixteen times smaller, every pixel is a quarter lit
    // (sampled without the chain it would read half or nothing, depending on the column).
    auto lines = [](int w, int h, int bpp) {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * size_t(bpp), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 4)
                for (int c = 0; c < bpp; ++c) px[(size_t(y) * size_t(w) + size_t(x)) * bpp + c] = 255;
        if (bpp == 4)
            for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // opaque
        return px;
    };
    Square({-3, 0}, {64 / 96.f, 64 / 96.f},
           std::make_shared<Texture>(64, 64, lines(64, 64, 4), "rgba lines"), Color::White());
    // Sizes that halve to odd ones on the way down (96x24 -> 48x12 -> ... -> 3x1 -> 1x1).
    Square({3, 0}, {96 / 96.f, 24 / 96.f},
           std::make_shared<Texture>(96, 24, Texture::Format::alpha, lines(96, 24, 1), "alpha"),
           Color::White());
    // The same from a source, its chain made ahead with its pixels (as the worker does).
    auto made = std::make_shared<Texture>(96, 24, Texture::Format::alpha,
                                          [lines] { return lines(96, 24, 1); }, "made alpha");
    made->Prepare(true);
    EXPECT_GT(Texture::CpuBytes(), size_t(96 * 24));  // the pixels and their chain
    Square({0, -2}, {96 / 96.f, 24 / 96.f}, made, Color::White());
    // And held packed until drawn: unpacked, pixels and chain are what was made.
    auto packed = std::make_shared<Texture>(96, 24, Texture::Format::alpha,
                                            [lines] { return lines(96, 24, 1); }, "packed");
    packed->PrepareAhead(true);
    Square({0, 2}, {96 / 96.f, 24 / 96.f}, packed, Color::White());
    Frame();
    // Rgba: a quarter white over black, opaque.
    for (float x : {-3.2f, -3.05f, -2.9f}) {
        const auto p = At(x, 0.05f);
        EXPECT_NEAR(p[0], 64, 12) << x;
    }
    // Alpha: a quarter of white over the background (an incomplete chain reads black).
    for (float x : {2.7f, 3.05f, 3.3f}) ExpectNear(At(x, 0.f), Over(Color::White(), 0.25f), 12);
    for (float x : {-0.3f, 0.05f, 0.3f}) ExpectNear(At(x, -2.f), Over(Color::White(), 0.25f), 12);
    for (float x : {-0.3f, 0.05f, 0.3f}) EXPECT_EQ(At(x, 2.f), At(x, -2.f)) << x;
}

}  // namespace
}  // namespace vm
