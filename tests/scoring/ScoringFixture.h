#pragma once
// A bare scene with a score keeper, its label container and a head-up display, run in
// 1/60 s frames. The shared hold timer is reset, since it outlives scenes on purpose.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/ui/UI.h"
#include "scoring/InGameUIController.h"
#include "scoring/ScoreController.h"
#include "scoring/ScoreTextQueue.h"

namespace vm::test {

class ScoringFixture : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.f / 60.f;

    void SetUp() override {
        Time::Reset();
        ScoreText::ResetHold();
        ScoreText::currentTime = 0;
        label = Template{"label", [](SceneObject& o) { o.AddComponent<Text>(); }};
        container = scene.CreateObject("ScoreLabels");
        score = scene.CreateObject("ScoreController")->AddComponent<ScoreController>();
        score->labelTemplate = &label;
        score->parent = container;
        SceneObject* hudObj = scene.CreateObject("InGameUI");
        primary = scene.CreateObject("Distance", hudObj)->AddComponent<Text>();
        secondary = scene.CreateObject("SecondaryScore", hudObj)->AddComponent<Text>();
        hud = hudObj->AddComponent<InGameUIController>();
        hud->primaryScoreText = primary;
        hud->secondaryScoreText = secondary;
        scene.Frame(kDt);  // Start: ResetRun and Init
    }
    void TearDown() override {
        ScoreText::ResetHold();
        ScoreText::currentTime = 0;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kDt);
    }
    // The labels now on screen (their objects still alive), oldest first.
    std::vector<std::string> LabelTexts() const {
        std::vector<std::string> out;
        for (Transform* t : container->transform().children())
            if (!t->gameObject().destroyMarked())
                out.push_back(t->gameObject().GetComponent<Text>()->text);
        return out;
    }
    // The alpha of the i-th label object, or -1 when there is none.
    float AlphaOf(size_t i) const {
        if (i >= container->transform().childCount()) return -1.f;
        return container->transform().GetChild(i)->gameObject().GetComponent<Text>()->color.a;
    }
    size_t LiveLabels() const { return LabelTexts().size(); }

    Scene scene;
    Template label;
    SceneObject* container = nullptr;
    ScoreController* score = nullptr;
    InGameUIController* hud = nullptr;
    Text* primary = nullptr;
    Text* secondary = nullptr;
};

}  // namespace vm::test
