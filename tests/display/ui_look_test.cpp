// The UI through the real GLES renderer: glyphs come out upright and tinted controls show
// their colour set, read back from a hidden window.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/app/sdl/GlesWindow.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"
#include "platform/ui/UI.h"
#include "platform/ui/UISystem.h"

namespace vm {
namespace {

class UiDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_TRUE(OpenGlesWindow("ui test", 0, 0, 400, 300, SDL_WINDOW_HIDDEN, window_, gl_))
            << SDL_GetError();
        SDL_GL_SetSwapInterval(0);
        Screen::width = 400;
        Screen::height = 300;
        scene_ = std::make_unique<Scene>();
        scene_->EmplaceSystem<RenderSystem>(*scene_);
        scene_->EmplaceSystem<UISystem>(*scene_);
        canvas_ = scene_->CreateObject("Canvas");
        canvas_->AddComponent<Canvas>()->referenceResolution = {400, 300};  // units = pixels
    }
    void TearDown() override {
        scene_.reset();
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Screen::width = 1280;
        Screen::height = 720;
    }
    SceneObject* Element(Vec2 pos, Vec2 size) {
        SceneObject* o = scene_->CreateObject("e", canvas_);
        auto* r = o->AddComponent<UIRect>();
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        return o;
    }
    // Red channel at (x, y), y from the bottom.
    int Red(int x, int y) const {
        return pixels_[(size_t(h_ - 1 - y) * size_t(w_) + size_t(x)) * 4];
    }
    int Green(int x, int y) const {
        return pixels_[(size_t(h_ - 1 - y) * size_t(w_) + size_t(x)) * 4 + 1];
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<Scene> scene_;
    SceneObject* canvas_ = nullptr;
    std::vector<uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

TEST_F(UiDisplay, UprightGlyphsAndTintedButton) {
    Element({0, 0}, {400, 300})->AddComponent<Image>()->color = Color::Black();
    // A 200-unit white "T" left of centre: pen at x 20, capitals 0.65 of the size tall,
    // centred on y 150.
    SceneObject* label = Element({-80, 0}, {240, 240});
    auto* t = label->AddComponent<Text>();
    t->text = "T";
    t->fontSize = 200;
    t->bold = true;
    t->align = Text::Align::Left;
    // A green button whose pressed colour halves it, held down.
    SceneObject* b = Element({120, 0}, {100, 100});
    b->AddComponent<Image>()->color = {0, 1, 0, 1};
    auto* button = b->AddComponent<Button>();
    button->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button->colors.fadeDuration = 0;
    scene_->Frame(1.f / 60);
    // The mouse is fed straight in: these frames have no input system to start them.
    Input::FeedMouseMove({320, 150});
    Input::FeedMouseButton(0, true);
    scene_->Frame(1.f / 60);
    scene_->Frame(1.f / 60);
    ASSERT_TRUE(ReadFramebuffer(pixels_, w_, h_));
    if (const char* dir = std::getenv("VELMORA_UI_SHOT")) WritePng(dir, pixels_, w_, h_);
    Input::Reset();

    const Rect r = label->GetComponent<UIRect>()->screenRect();
    const float cap = 0.65f * 200;
    const int left = int(r.x + 0.15f * cap), mid = int(r.x + t->preferredWidth() / 2);
    const int top = int(150 + cap * 0.42f), bottom = int(150 - cap * 0.42f);
    EXPECT_GT(Red(left, top), 200) << "the bar of the T is at the top";
    EXPECT_LT(Red(left, bottom), 50) << "nothing under the bar at the left";
    EXPECT_GT(Red(mid, bottom), 200) << "the stem reaches down";
    EXPECT_NEAR(Green(320, 150), 128, 4) << "pressed colour over the button's own green";
    EXPECT_LT(Red(320, 150), 4);
}

}  // namespace
}  // namespace vm
