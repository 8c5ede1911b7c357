/*
 * Checks how UIRect turns anchors, pivot, size and scale into rectangles, first in canvas units
 * and then in screen pixels. The expected numbers are worked out by hand for a canvas 1080 units
 * high, with the origin at the bottom left. Rects are read straight after a change with no frame
 * run in between, so they have to be up to date on demand. The later tests build on the plain
 * placement with nested scales, collapsed elements and moves between parents.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"

using namespace vm;
using vm::test::UiFixture;

namespace {

// A mismatch is reported at these lines, not at the caller's, so loops over cases add a
// SCOPED_TRACE to tell which one failed.
void ExpectRect(Rect actual, Rect expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

}  // namespace

using CanvasRect = UiFixture;

TEST_F(CanvasRect, ScalesByScreenHeight) {
    struct Case {
        int w, h;
        float scale;
        Vec2 size;
    };
    // The height is always 1080 units and the width follows from the scale: 1280 / (2/3) = 1920,
    // and in portrait 1080 / 2 = 540.
    const Case cases[] = {
        {1280, 720, 720.f / 1080.f, {1920, 1080}},  // same aspect as the reference
        {2400, 1080, 1.f, {2400, 1080}},            // wider phone: more units across
        {1080, 2160, 2.f, {540, 1080}},             // portrait
    };
    SceneObject* full = scene.CreateObject("full", canvasObj);
    full->AddComponent<UIRect>()->Stretch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Screen::width = c.w;
        Screen::height = c.h;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
        EXPECT_NEAR(canvas->size().x, c.size.x, 1e-2f);
        EXPECT_NEAR(canvas->size().y, c.size.y, 1e-2f);
        // A stretched element covers the screen exactly, in pixels.
        ExpectRect(full->GetComponent<UIRect>()->screenRect(), {0, 0, float(c.w), float(c.h)});
    }
}

TEST_F(CanvasRect, AnchorsPivotPositionAndSize) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, pos, size;
        Rect expected;  // canvas units on a 1920 x 1080 canvas
    };
    // Size is the anchor span times the parent's size plus sizeDelta. The pivot point lies at the
    // pivot's fraction of the anchor span, moved by the position. In the last case the size is
    // 1920 - 100 by 1080 - 100, the pivot point is (0 + 30, 1080 - 30), and the bottom edge is
    // 1050 - 980 = 70.
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 20}, {100, 50}, {920, 535, 100, 50}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {-20, -40},
         {10, 20, 1900, 1040}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}, {1710, 970, 200, 100}},
        {"bottom strip", {0, 0}, {1, 0}, {.5f, 0}, {0, 5}, {0, 80}, {0, 5, 1920, 80}},
        {"pivot bottom-left",
         {.5f, .5f},
         {.5f, .5f},
         {0, 0},
         {0, 0},
         {100, 100},
         {960, 540, 100, 100}},
        {"stretch off-centre pivot",
         {0, 0},
         {1, 1},
         {0, 1},
         {30, -30},
         {-100, -100},
         {30, 70, 1820, 980}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases stay on the canvas; a rect depends on its parents, not its siblings.
        SceneObject* o = scene.CreateObject(c.name, canvasObj);
        auto* r = o->AddComponent<UIRect>();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->anchoredPosition = c.pos;
        r->sizeDelta = c.size;
        ExpectRect(r->canvasRect(), c.expected);
        EXPECT_EQ(r->canvas(), canvas);
    }
}

TEST_F(CanvasRect, ScalesComposeAboutPivots) {
    // Parent 400 x 200 centred, scaled by half about its centre.
    SceneObject* parent = Element(canvasObj, "parent", {0, 0}, {400, 200});
    parent->transform().SetLocalScale({0.5f, 0.5f, 1});
    ExpectRect(parent->GetComponent<UIRect>()->canvasRect(), {860, 490, 200, 100});

    // A stretched child follows the scaled parent.
    SceneObject* fill = scene.CreateObject("fill", parent);
    fill->AddComponent<UIRect>()->Stretch();
    ExpectRect(fill->GetComponent<UIRect>()->canvasRect(), {860, 490, 200, 100});

    // A 100-unit child in the parent's bottom-left corner, scaled by 2 about its own
    // bottom-left pivot: 200 units in the parent's space, 100 on the canvas.
    SceneObject* corner = scene.CreateObject("corner", parent);
    auto* cr = corner->AddComponent<UIRect>();
    // sizeDelta is not set here, so the expected result rests on UIRect's default size of 100 x
    // 100.
    cr->anchorMin = cr->anchorMax = cr->pivot = {0, 0};
    corner->transform().SetLocalScale({2, 2, 1});
    ExpectRect(cr->canvasRect(), {860, 490, 100, 100});

    // An object without a rect takes its parent's; its children place against it.
    SceneObject* plain = scene.CreateObject("plain", corner);
    SceneObject* inner = Element(plain, "inner", {0, 0}, {10, 10});
    EXPECT_EQ(inner->GetComponent<UIRect>()->parentRect(), cr);
    // The scales 0.5 and 2 cancel out, so inner keeps 10 units. It is centred in corner's rect at
    // (910, 540), which puts its own corner at (905, 535).
    ExpectRect(inner->GetComponent<UIRect>()->canvasRect(), {905, 535, 10, 10});

    // Pixels: the same rect times the canvas scale.
    Screen::width = 1280;
    Screen::height = 720;
    const float s = 720.f / 1080.f;
    // The new screen has the same aspect, so the canvas stays 1920 x 1080 units and only the pixel
    // rect changes.
    const Rect c = inner->GetComponent<UIRect>()->canvasRect();
    ExpectRect(inner->GetComponent<UIRect>()->screenRect(),
               {c.x * s, c.y * s, c.width * s, c.height * s});
}

TEST_F(CanvasRect, ZeroScaleCollapsesToThePivot) {
    SceneObject* box = Element(canvasObj, "box", {100, 0}, {300, 200});
    box->transform().SetLocalScale({0, 0, 1});
    // The pivot is at 960 + 100, and the collapsed rect must still report that place with finite
    // numbers.
    ExpectRect(box->GetComponent<UIRect>()->canvasRect(), {1060, 540, 0, 0});
}

TEST_F(CanvasRect, ReparentKeepsOrResetsThePlacement) {
    // The two parents differ in position, size and scale (0.5 against 2), so a move that corrected
    // only some of these would show.
    SceneObject* from = Element(canvasObj, "from", {-300, 200}, {600, 400});
    from->transform().SetLocalScale({0.5f, 0.5f, 1});
    SceneObject* to = Element(canvasObj, "to", {400, -100}, {300, 300});
    to->transform().SetLocalScale({2, 2, 1});
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot;
    };
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}},
        {"corner pivot", {0, 1}, {0, 1}, {0, 1}},
        {"stretched", {0, 0}, {1, 1}, {.3f, .6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* box = Element(from, c.name, {40, -30}, {120, 80});
        auto* r = box->GetComponent<UIRect>();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        // For the centred case this is 60 x 40 at (650, 705): 120 x 80 halved, around (660 + 20,
        // 740 - 15).
        const Rect before = r->canvasRect();
        r->SetParent(&to->transform(), true);
        EXPECT_EQ(box->transform().parent(), &to->transform());
        ExpectRect(r->canvasRect(), before);
        r->SetParent(&canvasObj->transform(), true);
        // Compared with the first placement, not the one after the previous move, so errors from
        // two moves in a row would add up here.
        ExpectRect(r->canvasRect(), before);
    }
    // Without keeping the placement the values stay and the rect follows the new parent.
    SceneObject* box = Element(from, "plain", {40, -30}, {120, 80});
    auto* r = box->GetComponent<UIRect>();
    r->SetParent(&canvasObj->transform(), false);
    EXPECT_EQ(r->anchoredPosition, (Vec2{40, -30}));
    // Once out of the half-scale parent, the box has its full 120 x 80 size, and its offset counts
    // from the canvas centre: 960 + 40 - 60 = 940.
    ExpectRect(r->canvasRect(), {960 + 40 - 60, 540 - 30 - 40, 120, 80});
}
