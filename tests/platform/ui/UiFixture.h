#pragma once
// A headless scene with scripted input, the UI system and one canvas, plus helpers that
// make rect elements and press the pointer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/DrawList.h"
#include "platform/ui/UI.h"
#include "platform/ui/UISystem.h"

namespace vm::test {

class UiFixture : public ::testing::Test {
  protected:
    UiFixture() {
        Input::Reset();
        Screen::width = 1920;
        Screen::height = 1080;
        input = scene.EmplaceSystem<ScriptedInput>();
        ui = scene.EmplaceSystem<UISystem>(scene);
        canvasObj = scene.CreateObject("Canvas");
        canvas = canvasObj->AddComponent<Canvas>();
    }
    ~UiFixture() override { Input::Reset(); }

    // An element with a centred rect of the given size and anchored position.
    SceneObject* Element(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
        SceneObject* o = scene.CreateObject(name, parent);
        auto* r = o->AddComponent<UIRect>();
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        return o;
    }
    Button* MakeButton(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size,
                       int* clicks) {
        SceneObject* o = Element(parent, name, pos, size);
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        if (clicks) b->onClick.Add([clicks] { ++*clicks; });
        return b;
    }
    // Runs one frame with `script` feeding input.
    void Frame(std::function<void()> script = {}) {
        input->SetScript(std::move(script));
        scene.Frame(1.f / 60.f);
        input->SetScript({});
    }
    void MouseDown(Vec2 p) {
        Frame([p] {
            Input::FeedMouseMove(p);
            Input::FeedMouseButton(0, true);
        });
    }
    void MouseUp(Vec2 p) {
        Frame([p] {
            Input::FeedMouseMove(p);
            Input::FeedMouseButton(0, false);
        });
    }
    void Click(Vec2 p) {
        MouseDown(p);
        MouseUp(p);
    }
    DrawList Draw() {
        DrawList list;
        ui->BuildDrawList(list);
        return list;
    }

    Scene scene;
    ScriptedInput* input = nullptr;
    UISystem* ui = nullptr;
    SceneObject* canvasObj = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace vm::test
