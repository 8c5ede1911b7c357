// The game's glow pass as it runs on the camera: a soft-knee bright pass at reduced
// resolution, blurred and added back. Drawn in a real (hidden) window and read back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../platform/render/RenderTestScene.h"
#include "support/HiddenGl.h"
#include "atmosphere/AdditiveBlendingEffect.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"

namespace vm {
namespace {

struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

class GlowLook : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testgl::InitVideo(); }
    static void TearDownTestSuite() { testgl::QuitVideo(); }

    void SetUp() override {
        testgl::Open("glow test", window_, gl_);
        scene_ = std::make_unique<Scene>();
        scene_->EmplaceSystem<RenderSystem>(*scene_);
        objects_ = rendertest::BuildRenderTestScene(*scene_);
        // Only the squares below: the test scene's own shapes stay out of the way.
        objects_.tinted->SetEnabled(false);
        objects_.triangle->SetEnabled(false);
        objects_.particles->SetEnabled(false);
        objects_.trail->SetEnabled(false);
    }
    void TearDown() override {
        scene_.reset();
        testgl::Close(window_, gl_);
        Screen::width = 1280;
        Screen::height = 720;
    }
    void Square(Vec3 at, Color c) {
        SceneObject* o = scene_->CreateObject("Square");
        o->transform().SetPosition(at);
        auto* s = o->AddComponent<SpriteRenderer>();
        s->sprite = ProceduralArt::MakeSprite("white");
        s->size = {2, 2};
        s->color = c;
    }
    void Frame() {
        scene_->Frame(1.f / 60.f);
        ASSERT_TRUE(ReadFramebuffer(pixels_, w_, h_));
    }
    Rgb AtWorld(float x, float y) const {
        const Vec3 p = Camera::main()->WorldToScreenPoint({x, y, 0});
        const int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
        const size_t i = (static_cast<size_t>(h_ - 1 - py) * w_ + px) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<Scene> scene_;
    rendertest::Objects objects_;
    std::vector<uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

TEST_F(GlowLook, BrightShapesGlowDimOnesDoNotAndTheGlowScalesWithIntensity) {
    // A white square on the right and a mid-grey one, below the threshold, on the left.
    Square({3, 0, 0}, Color::White());
    Square({-3, 0, 0}, {0.5f, 0.5f, 0.5f, 1});
    auto* glow = objects_.camera->gameObject().AddComponent<AdditiveBlendingEffect>();
    glow->threshold = 0.9f;
    glow->softThreshold = 0.3f;
    glow->tint = Color::White();

    glow->intensity = 0;
    Frame();
    // Just past each square's edge, and far from both.
    const Rgb brightEdge = AtWorld(4.2f, 0), dimEdge = AtWorld(-4.2f, 0), far = AtWorld(0, -4);

    glow->intensity = 2;
    Frame();
    const Rgb lit = AtWorld(4.2f, 0);
    EXPECT_GT(lit.r, brightEdge.r + 5) << "a halo spills past the white square";
    EXPECT_GT(lit.b, brightEdge.b + 5);
    // The halo is soft: it fades with distance from the square.
    EXPECT_GT(lit.Sum(), AtWorld(4.6f, 0).Sum());

    glow->intensity = 4;
    Frame();
    EXPECT_GT(AtWorld(4.2f, 0).Sum(), lit.Sum() + 15) << "more intensity, more glow";
    EXPECT_LE(std::abs(AtWorld(-4.2f, 0).Sum() - dimEdge.Sum()), 6)
        << "grey below the threshold does not glow";
    EXPECT_LE(std::abs(AtWorld(0, -4).Sum() - far.Sum()), 6) << "the dark far away stays dark";
}

TEST_F(GlowLook, APassAfterTheGlowStillReadsThePicture) {
    Square({3, 0, 0}, Color::White());
    Square({-4, 0, 0}, {0.3f, 0.3f, 0.3f, 1});  // below the threshold: no glow of its own
    auto* glow = objects_.camera->gameObject().AddComponent<AdditiveBlendingEffect>();
    glow->threshold = 0.9f;
    glow->softThreshold = 0.3f;
    glow->intensity = 2;
    Frame();
    Frame();  // passes that only add light start with the second frame
    const Rgb alone = AtWorld(-4, 0);
    objects_.camera->gameObject().AddComponent<rendertest::AddLightEffect>();  // reads the copy too
    Frame();
    const Rgb doubled = AtWorld(-4, 0);
    EXPECT_NEAR(doubled.r, 2 * alone.r, 3) << "the second pass added the picture, not the glow";
    EXPECT_NEAR(doubled.g, 2 * alone.g, 3);
    EXPECT_GT(AtWorld(4.2f, 0).Sum(), 0);
}

TEST_F(GlowLook, TheSoftwareRasterisersBlurOnTheCpuMatchesTheGpuPasses) {
    // Shapes of every kind of brightness: white, a colour with one full channel, a grey in
    // the soft knee and one below it, at an edge of the view and in the middle.
    Square({3, 0, 0}, Color::White());
    Square({-3, 1, 0}, {1.f, 0.55f, 0.2f, 1});
    Square({0, -3, 0}, {0.97f, 0.97f, 0.97f, 1});
    Square({-6, -2, 0}, {0.6f, 0.6f, 0.6f, 1});
    Square({8.2f, 4.2f, 0}, Color::White());
    auto* glow = objects_.camera->gameObject().AddComponent<AdditiveBlendingEffect>();
    glow->threshold = 0.9f;
    glow->softThreshold = 0.3f;
    glow->intensity = 3;
    glow->tint = {1, 0.9f, 0.8f, 1};

    struct Restore {
        ~Restore() { RenderSystem::SetSoftBloom(true); }
    } restore;
    std::vector<uint8_t> gpu, cpu;
    RenderSystem::SetSoftBloom(false);
    Frame();
    Frame();  // the glow starts with the second frame
    gpu = pixels_;
    RenderSystem::SetSoftBloom(true);
    Frame();
    cpu = pixels_;
    ASSERT_EQ(cpu.size(), gpu.size());
    int worst = 0;
    size_t differing = 0, lit = 0;
    long bias = 0;
    glow->intensity = 0;
    Frame();
    const std::vector<uint8_t> plain = pixels_;
    for (size_t i = 0; i < cpu.size(); ++i) {
        if (i % 4 == 3) continue;
        const int d = std::abs(static_cast<int>(cpu[i]) - static_cast<int>(gpu[i]));
        worst = std::max(worst, d);
        differing += d > 1;
        bias += static_cast<int>(cpu[i]) - static_cast<int>(gpu[i]);
        lit += gpu[i] > plain[i] + 2;
    }
    EXPECT_GT(lit, 1000u) << "the scene glows at all";
    // The GPU rounds each level to 8 bits, the CPU keeps them in float until the end: a
    // step or so apart here and there (the intensity scales each step by 1.5), no more,
    // and neither is brighter on the whole.
    EXPECT_LE(worst, 3);
    EXPECT_LT(differing, lit / 10);
    EXPECT_LT(std::abs(static_cast<double>(bias)) / static_cast<double>(lit), 0.3);
}

}  // namespace
}  // namespace vm
