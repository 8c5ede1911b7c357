#pragma once
// The real game scene opened on the home screen (headless), with helpers that touch menu
// elements at their centre the way a finger would, so the UI's own hit testing decides.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "menus/UIController.h"
#include "platform/app/App.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/storage/Prefs.h"
#include "progress/ShopController.h"
#include "scene/ScreenPilot.h"
#include "support/GameHarness.h"

namespace vm::test {

class Screens : public ::testing::Test {
  protected:
    void SetUp() override { Open(); }
    void TearDown() override {
        h_.reset();
        App::SetFocused(true);
        App::CancelQuit();
        App::SetExitStatus(0);
        Time::timeScale = 1;
    }
    void Open(HarnessOptions o = {}) {
        o.startGame = false;
        h_.reset();
        h_ = std::make_unique<GameHarness>(o);
        Settle();
    }
    UIController& ui() { return *UIController::Instance; }
    Scene& scene() { return h_->scene(); }
    SceneObject* Find(const std::string& path) { return scene().Find(path); }

    // Runs until the fades are over (touches on again).
    void Settle(int maxFrames = 600) {
        h_->Frames(1);
        h_->RunUntil([&] { return ui().touchesOn(); }, maxFrames);
        h_->Frames(1);
    }
    // A finger touches the element's centre for one frame.
    void Tap(const std::string& path) {
        SceneObject* o = Find(path);
        ASSERT_NE(o, nullptr) << path;
        Vec2 c;
        ASSERT_TRUE(ElementCentre(*o, c)) << path;
        h_->TouchDown(4, c);
        h_->Frames(1);
        h_->TouchUp(4);
        h_->Frames(1);
    }
    void TapAndSettle(const std::string& path) {
        Tap(path);
        Settle();
    }
    void Back() {
        h_->SetScript([] {
            Input::FeedKey(Key::Escape, true);
            Input::FeedKey(Key::Escape, false);
        });
        h_->Frames(1);
        h_->SetScript({});
    }
    // Goes to a state the way the game does, and waits for its fade.
    void GoTo(UIState s) {
        ui().UIStateProperty(s);
        Settle();
    }
    bool PanelShown(UIState s) {
        SceneObject* p = ui().states[size_t(s)].Get();
        return p && p->activeSelf();
    }
    int ShownPanels() {
        int n = 0;
        for (const auto& p : ui().states) n += p && p->activeSelf();
        return n;
    }
    int32_t balance() { return ShopController::Instance->shopData->totalAura; }
    void SetBalance(int32_t v) { ShopController::Instance->shopData->totalAura = v; }
    // Counts the open boxes of a kind ("AlertMessage", "ConfirmMessage") on the menu canvas.
    int Boxes(const std::string& kind) {
        int n = 0;
        for (Transform* t : Find("Menus")->transform().children())
            n += t->gameObject().name() == kind && !t->gameObject().destroyMarked();
        return n;
    }
    std::string AlertText() {
        for (Transform* t : Find("Menus")->transform().children())
            if (t->gameObject().name() == "AlertMessage")
                if (auto* txt = t->gameObject().GetComponentInChildren<Text>(true))
                    return txt->text;
        return "";
    }

    std::unique_ptr<GameHarness> h_;
};

}  // namespace vm::test
