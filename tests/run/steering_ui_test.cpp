#include <gtest/gtest.h>

#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"
#include "run/PlayerMovement.h"
#include "support/GameHarness.h"

using namespace vm;

// A finger that goes down on a button works the button, not the rocket; the same drag
// anywhere else steers.
TEST(SteeringAndUi, ATouchOverAButtonDoesNotSteer) {
    test::GameHarness h;
    h.Frames(5);
    ASSERT_NE(h.rocket(), nullptr);

    SceneObject* canvasObj = h.scene().CreateObject("TestCanvas");
    canvasObj->AddComponent<Canvas>()->sortingOrder = 100;
    canvasObj->AddComponent<UIRect>()->Stretch();
    SceneObject* buttonObj = h.scene().CreateObject("Button", canvasObj);
    auto* rect = buttonObj->AddComponent<UIRect>();
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->pivot = {0, 0};
    rect->anchoredPosition = {0, 0};
    rect->sizeDelta = {600, 600};  // canvas units: the lower-left part of the screen
    buttonObj->AddComponent<Image>();
    int clicks = 0;
    buttonObj->AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    h.Frames(1);

    const float before = h.rocket()->currentYPosition;
    h.Drag(120.f, 10, {100.f, 100.f});  // starts on the button
    EXPECT_FLOAT_EQ(h.rocket()->currentYPosition, before);

    h.Drag(120.f, 10, {1100.f, 600.f});  // starts on open screen
    EXPECT_GT(h.rocket()->currentYPosition, before + 0.05f);
}
