// The game's glow pass as it runs on the camera: a soft-knee bright pass at reduced
// resolution, blurred and added back. Drawn in a real (hidden) window and read back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vm
