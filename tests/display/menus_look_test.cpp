// Every screen drawn by the real renderer at 16:9 and at 21:9: the layout checks hold at the
// drawn size, the panel shows (its backdrop and its primary button where the layout puts
// them), and with VELMORA_SHOTS=DIR each screen is written as DIR/<size>-<screen>.png.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "menus/LayoutCheck.h"
#include "menus/UIController.h"
#include "platform/app/sdl/GlesWindow.h"
#include "platform/core/Screen.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"
#include "progress/ShopController.h"
#include "scene/ScreenPilot.h"
#include "support/GameHarness.h"

namespace vm {
namespace {

struct Shot {
    int w, h;
    const char* name;
};

class MenusDisplay : public ::testing::TestWithParam<Shot> {
  protected:
    void SetUp() override {
        const Shot s = GetParam();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_TRUE(OpenGlesWindow("menus", 0, 0, s.w, s.h, SDL_WINDOW_HIDDEN, window_, gl_))
            << SDL_GetError();
        SDL_GL_SetSwapInterval(0);
        test::HarnessOptions o;
        o.startGame = false;
        o.screenWidth = s.w;
        o.screenHeight = s.h;
        game_ = std::make_unique<test::GameHarness>(o);
        render_ = game_->scene().EmplaceSystem<RenderSystem>(game_->scene());
        game_->Frames(20);
    }
    void TearDown() override {
        game_.reset();
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Screen::width = 1280;
        Screen::height = 720;
    }
    // The pixel at a screen point (origin bottom-left).
    const uint8_t* Pixel(Vec2 p) const {
        const int x = std::clamp(int(p.x), 0, w_ - 1), y = std::clamp(int(p.y), 0, h_ - 1);
        return &pixels_[(size_t(h_ - 1 - y) * size_t(w_) + size_t(x)) * 4];
    }
    std::unique_ptr<test::GameHarness> game_;
    RenderSystem* render_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::vector<uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

TEST_P(MenusDisplay, EveryScreenDrawsItsLayout) {
    UIController& ui = *UIController::Instance;
    PerGameData d{0, 4321, 2, 37, 4, 3};
    d.finalScore = 4321 + 370 + 100 + 80 + 90;
    ui.SetFinalScoreText(d, true);
    ShopController::Instance->shopData->totalAura = 1250;
    ShopController::Instance->UpdateAuraCount();
    const char* dir = std::getenv("VELMORA_SHOTS");
    // The primary button of each screen, where one is.
    const char* primary[kUIStateCount] = {"Menus/main/Play",       nullptr, nullptr, nullptr,
                                          "Menus/shop/Pack2/Price", nullptr, nullptr,
                                          "Menus/revive/Aura",     "Menus/final/Replay",
                                          "Menus/tutorial/Start",  nullptr};
    for (int i = 0; i < kUIStateCount; ++i) {
        const UIState st = static_cast<UIState>(i);
        SCOPED_TRACE(UIStateName(st));
        if (st == UIState::game) {
            ui.StartGameSkippingTutorial();
            game_->RunUntil([&] { return ui.touchesOn(); }, 120);
        }
        ui.ForceUIState(st);
        game_->Frames(st == UIState::final ? 190 : 4);
        ASSERT_TRUE(ReadFramebuffer(pixels_, w_, h_));
        if (dir)
            WritePng(std::string(dir) + "/" + GetParam().name + "-" + UIStateName(st) + ".png",
                     pixels_, w_, h_);
        for (const std::string& p :
             test::LayoutProblems(*ui.states[size_t(i)].Get(), ui.servicesPanel.Get()))
            ADD_FAILURE() << p;
        if (!primary[i]) continue;
        Vec2 c;
        SceneObject* b = game_->scene().Find(primary[i]);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(ElementCentre(*b, c));
        // The primary colour (a bright cyan) where the button is drawn; offset from the
        // centre so the label does not hide it.
        const Rect r = b->GetComponent<UIRect>()->screenRect();
        const uint8_t* px = Pixel({r.x + r.height * 0.2f, c.y});
        EXPECT_GT(int(px[2]), 150) << "blue " << int(px[2]);
        EXPECT_GT(int(px[1]), 150) << "green " << int(px[1]);
        EXPECT_LT(int(px[0]), 120) << "red " << int(px[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenusDisplay,
                         ::testing::Values(Shot{1280, 720, "16x9"}, Shot{1680, 720, "21x9"}),
                         [](const auto& info) { return std::string(info.param.name[0] == '1' ? "Wide16x9" : "Wide21x9"); });

}  // namespace
}  // namespace vm
