/*
 * Checks the draw list the UI system builds: image quads, fills, nine slices, draw order, text
 * layout and the glyph atlas. Most tests set up elements on a live scene, call Draw() and then
 * inspect vertices, indices and commands in pixels, with y growing upward. Drawing runs at 1280 x
 * 720 so that a missed unit-to-pixel scale shows up, while Texts keeps the fixture's 1920 x 1080,
 * where one unit is one pixel. Bounds and area are measured separately, because a shape can have
 * the right outline and still have holes or overlaps. The font files are shared by the whole
 * process, so the test that swaps them must put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "UiFixture.h"
#include "platform/core/Log.h"
#include "platform/ui/Font.h"

using namespace vm;
using vm::test::UiFixture;

namespace {

// Starts inside out so that the first point sets all four sides. With no points it stays that way
// and width() is hugely negative, so an empty draw list cannot pass for a small shape.
struct Bounds {
    float xMin = 1e30f, yMin = 1e30f, xMax = -1e30f, yMax = -1e30f;
    float width() const { return xMax - xMin; }
    float height() const { return yMax - yMin; }
    float cx() const { return (xMin + xMax) / 2; }
};

// Covers the vertices from `from` up to but not including `to`. `to` is cut to the vertex count,
// so the default means the rest of the list. It reads vertices, not indices, so a vertex that no
// triangle uses would still widen the box.
Bounds BoundsOf(const DrawList& d, size_t from = 0, size_t to = SIZE_MAX) {
    Bounds b;
    for (size_t i = from; i < std::min(to, d.vertices.size()); ++i) {
        const Vec2 p = d.vertices[i].position;
        b.xMin = std::min(b.xMin, p.x);
        b.yMin = std::min(b.yMin, p.y);
        b.xMax = std::max(b.xMax, p.x);
        b.yMax = std::max(b.yMax, p.y);
    }
    return b;
}

// Total area of the indexed triangles (pixels²).
float TriangleArea(const DrawList& d) {
    // The absolute value makes winding irrelevant. Overlapping triangles are counted twice, so a
    // match with the expected area also speaks against overlap.
    float area = 0;
    for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
        const Vec2 a = d.vertices[d.indices[i]].position, b = d.vertices[d.indices[i + 1]].position,
                   c = d.vertices[d.indices[i + 2]].position;
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

// The base constructor has already set 1920 x 1080 and made the canvas when this one changes the
// screen. That works because the canvas goes by the screen size at the time it is asked.
class Drawing : public UiFixture {
  protected:
    Drawing() {
        // 1280 x 720 screen: canvas units are 2/3 of a pixel.
        Screen::width = 1280;
        Screen::height = 720;
    }
    // Pixels per canvas unit. It depends on the height alone, so it must change together with
    // Screen::height above.
    static constexpr float kS = 720.f / 1080.f;
};

}  // namespace

TEST_F(Drawing, ImageQuadInPixelsWithTintAndGroupAlpha) {
    SceneObject* o = Element(canvasObj, "img", {0, 0}, {300, 150});
    auto* img = o->AddComponent<Image>();
    img->color = {1, 0.5f, 0.25f, 0.8f};
    img->tint = {0.5f, 1, 1, 1};
    // The group sits on the canvas object, not on the image, so its alpha has to be inherited down
    // the tree.
    canvasObj->AddComponent<CanvasGroup>()->alpha = 0.5f;
    const DrawList d = Draw();
    ASSERT_EQ(d.vertices.size(), 4u);
    ASSERT_EQ(d.commands.size(), 1u);
    EXPECT_EQ(d.commands[0].texture, nullptr);  // white
    const Bounds b = BoundsOf(d);
    // In pixels: left edge (960 - 150) * 2/3 = 540, width 200, bottom edge (540 - 75) * 2/3 = 310,
    // height 100.
    EXPECT_NEAR(b.xMin, (1920 / 2 - 150) * kS, 1e-3f);
    EXPECT_NEAR(b.width(), 300 * kS, 1e-3f);
    EXPECT_NEAR(b.yMin, (540 - 75) * kS, 1e-3f);
    EXPECT_NEAR(b.height(), 150 * kS, 1e-3f);
    const Color c = d.vertices[0].color;
    // Colour and tint multiply per channel: red 1 * 0.5, green 0.5 * 1, blue 0.25 * 1. Alpha also
    // takes the group's factor: 0.8 * 1 * 0.5 = 0.4.
    EXPECT_NEAR(c.r, 0.5f, 1e-5f);
    EXPECT_NEAR(c.g, 0.5f, 1e-5f);
    EXPECT_NEAR(c.b, 0.25f, 1e-5f);
    EXPECT_NEAR(c.a, 0.4f, 1e-5f);
}

TEST_F(Drawing, OrderIsDepthFirstAndSkipsWhatIsHidden) {
    // Tell elements apart by their red channel.
    auto add = [&](SceneObject* parent, float id) {
        SceneObject* o = Element(parent, "e", {0, 0}, {10, 10});
        o->AddComponent<Image>()->color = {id, 0, 0, 1};
        return o;
    };
    SceneObject* a = add(canvasObj, 0.1f);
    add(a, 0.2f);
    SceneObject* hidden = add(a, 0.9f);
    hidden->SetActive(false);
    SceneObject* b = add(canvasObj, 0.3f);
    SceneObject* faded = add(b, 0.8f);
    // Zero alpha must drop the element and its child 0.7 from the list, not emit them as
    // transparent quads.
    faded->AddComponent<CanvasGroup>()->alpha = 0;
    add(faded, 0.7f);
    SceneObject* second = scene.CreateObject("second");
    second->AddComponent<Canvas>()->sortingOrder = -1;  // under the first canvas
    add(second, 0.05f);
    SceneObject* off = add(b, 0.6f);
    // Disabling just the Image leaves the object active, a different way of hiding from
    // SetActive(false) above.
    off->GetComponent<Image>()->SetEnabled(false);

    const DrawList d = Draw();
    std::vector<float> ids;
    // Each plain image is one quad of four vertices, so a step of four reads one id per image.
    for (size_t i = 0; i < d.vertices.size(); i += 4) ids.push_back(d.vertices[i].color.r);
    // The second canvas sorts first although it was created last. Then comes a with its child 0.2
    // before a's sibling b. Exact float comparison works since the ids are expected to pass
    // through unchanged.
    EXPECT_EQ(ids, (std::vector<float>{0.05f, 0.1f, 0.2f, 0.3f}));
}

TEST_F(Drawing, FillGeometry) {
    struct Case {
        const char* name;
        Image::FillMethod method;
        float amount;
        bool clockwise;
        float areaFraction;
        // Expected bounds as fractions of the rect (x0, y0, x1, y1).
        float x0, y0, x1, y1;
        // Turns are counted in the direction of the fill: 0.25 is the right side when clockwise
        // but the left side when counter-clockwise. Whole turns drop out, so 1.25 equals 0.25.
        float origin = 0;  // turns past the top where a radial fill starts
    };
    // Bounds have y = 0 at the bottom, so a top half runs from 0.5 to 1. For the radial eighth,
    // the wedge is a triangle 50 wide and 50 high: 1250 of 40000 square units is 0.03125, and its
    // right edge is at 0.5 + 50 / 400 = 0.625.
    const Case cases[] = {
        {"radial half clockwise: the right half", Image::FillMethod::Radial360, 0.5f, true, 0.5f,
         0.5f, 0, 1, 1},
        {"radial half counter-clockwise: the left half", Image::FillMethod::Radial360, 0.5f, false,
         0.5f, 0, 0, 0.5f, 1},
        {"radial quarter: top-right", Image::FillMethod::Radial360, 0.25f, true, 0.25f, 0.5f, 0.5f,
         1, 1},
        // By angle, not by area: 45 degrees on a 400 x 100 rect meets the top edge 50 units
        // right of the centre.
        {"radial eighth", Image::FillMethod::Radial360, 0.125f, true, 0.03125f, 0.5f, 0.5f, 0.625f,
         1},
        {"radial full", Image::FillMethod::Radial360, 1, true, 1, 0, 0, 1, 1},
        {"radial over 1 clamps", Image::FillMethod::Radial360, 1.5f, true, 1, 0, 0, 1, 1},
        {"radial half from the right: the bottom half", Image::FillMethod::Radial360, 0.5f, true,
         0.5f, 0, 0, 1, 0.5f, 0.25f},
        {"radial quarter from the left: top-left", Image::FillMethod::Radial360, 0.25f, true,
         0.25f, 0, 0.5f, 0.5f, 1, 0.75f},
        {"radial origin past a whole turn wraps", Image::FillMethod::Radial360, 0.5f, true, 0.5f,
         0, 0, 1, 0.5f, 1.25f},
        {"radial quarter counter-clockwise from the left: bottom-left",
         Image::FillMethod::Radial360, 0.25f, false, 0.25f, 0, 0, 0.5f, 0.5f, 0.25f},
        {"radial full from any origin", Image::FillMethod::Radial360, 1, true, 1, 0, 0, 1, 1,
         0.3f},
        {"horizontal quarter from the left", Image::FillMethod::Horizontal, 0.25f, true, 0.25f, 0,
         0, 0.25f, 1},
        {"horizontal full", Image::FillMethod::Horizontal, 1, true, 1, 0, 0, 1, 1},
    };
    // A wide rect, so that corner angles are not 45 degrees.
    const Rect px{(960 - 200) * kS, (540 - 50) * kS, 400 * kS, 100 * kS};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = Element(canvasObj, c.name, {0, 0}, {400, 100});
        auto* img = o->AddComponent<Image>();
        img->fillMethod = c.method;
        img->fillAmount = c.amount;
        img->fillClockwise = c.clockwise;
        img->fillOrigin = c.origin;
        const DrawList d = Draw();
        EXPECT_NEAR(TriangleArea(d), c.areaFraction * px.width * px.height, 0.5f);
        const Bounds b = BoundsOf(d);
        EXPECT_NEAR(b.xMin, px.x + c.x0 * px.width, 1e-2f);
        EXPECT_NEAR(b.yMin, px.y + c.y0 * px.height, 1e-2f);
        EXPECT_NEAR(b.xMax, px.x + c.x1 * px.width, 1e-2f);
        EXPECT_NEAR(b.yMax, px.y + c.y1 * px.height, 1e-2f);
        // Texture coordinates follow positions across the rect.
        for (const DrawVertex& v : d.vertices) {
            // The fill must cut the picture off, not squeeze it: a point halfway across the full
            // rect keeps u = 0.5 whatever the fill amount.
            EXPECT_NEAR(v.uv.x, (v.position.x - px.x) / px.width, 1e-4f);
            EXPECT_NEAR(v.uv.y, (v.position.y - px.y) / px.height, 1e-4f);
        }
        // Draw() covers the whole scene, so a leftover element would add its area and bounds to
        // the next case.
        scene.DestroyImmediate(o);
    }
    // Nothing to fill draws nothing.
    SceneObject* o = Element(canvasObj, "empty", {0, 0}, {400, 100});
    auto* img = o->AddComponent<Image>();
    for (auto m : {Image::FillMethod::Radial360, Image::FillMethod::Horizontal}) {
        img->fillMethod = m;
        img->fillAmount = 0;
        // Only the indices have to be empty, as they are what makes triangles.
        EXPECT_TRUE(Draw().indices.empty());
    }
}

TEST_F(Drawing, PreserveAspectAndSlicedSprites) {
    // A 2:1 opaque texture with four bytes per pixel. Fitted into the square 300 x 300 rect, it
    // keeps the full width and gets half the height, centred.
    auto tex = std::make_shared<Texture>(40, 20, std::vector<uint8_t>(40 * 20 * 4, 255));
    SceneObject* o = Element(canvasObj, "img", {0, 0}, {300, 300});
    auto* img = o->AddComponent<Image>();
    img->sprite.texture = tex;
    img->preserveAspect = true;
    Bounds b = BoundsOf(Draw());
    EXPECT_NEAR(b.width(), 300 * kS, 1e-3f);
    EXPECT_NEAR(b.height(), 150 * kS, 1e-3f);
    EXPECT_NEAR(b.cx(), 640, 1e-3f);

    // Nine slices: corners keep their size whatever the rect.
    img->preserveAspect = false;
    img->border = {5, 5, 5, 5};
    img->borderScale = 3;  // 15 units
    const DrawList d = Draw();
    // Nine quads with four vertices each; neighbouring slices do not share vertices.
    ASSERT_EQ(d.vertices.size(), 36u);
    const Bounds corner = BoundsOf(d, 0, 4);  // bottom-left slice
    EXPECT_NEAR(corner.width(), 15 * kS, 1e-3f);
    EXPECT_NEAR(corner.height(), 15 * kS, 1e-3f);
    // Vertex 2 is the top-right corner of the first slice. borderScale enlarges the border on
    // screen only: the slice is 15 units wide but still samples 5 of the 40 texels, u = 0.125.
    EXPECT_NEAR(d.vertices[2].uv.x, 5.f / 40.f, 1e-5f);
    EXPECT_NEAR(d.vertices[2].uv.y, 5.f / 20.f, 1e-5f);
    EXPECT_NEAR(BoundsOf(d).width(), 300 * kS, 1e-3f);
    // Borders wider than the rect shrink instead of overlapping.
    o->GetComponent<UIRect>()->sizeDelta = {20, 20};
    const DrawList small = Draw();
    EXPECT_NEAR(BoundsOf(small).width(), 20 * kS, 1e-3f);
    // Two borders of 15 units need 30 but only 20 are there. Had they overlapped, the area would
    // exceed the rect's, even with the right outer width.
    EXPECT_NEAR(TriangleArea(small), (20 * kS) * (20 * kS), 1e-2f);
}

// One label of 1000 x 200 units in the middle of the canvas, laid out again and again by Layout().
class Texts : public UiFixture {
  protected:
    Texts() {
        obj = Element(canvasObj, "label", {0, 0}, {1000, 200});
        text = obj->AddComponent<Text>();
        text->fontSize = 50;
    }
    // Sets the string and both alignments on each call, so nothing carries over from an earlier
    // one. Font size and scale do carry over. The draw list stays in `last` for checks on vertices
    // and texture, until the next call replaces it.
    Bounds Layout(const std::string& s, Text::Align a = Text::Align::Center,
                  Text::VAlign v = Text::VAlign::Middle) {
        text->text = s;
        text->align = a;
        text->valign = v;
        last = Draw();
        return BoundsOf(last);
    }
    SceneObject* obj;
    Text* text;
    DrawList last;
};

TEST_F(Texts, WidthGrowsWithTheTextAndSpacesDrawNothing) {
    ASSERT_NE(Font::Get(false), nullptr);
    const Bounds one = Layout("8");
    EXPECT_EQ(last.vertices.size(), 4u);
    ASSERT_EQ(last.commands.size(), 1u);
    EXPECT_NE(last.commands[0].texture, nullptr);  // the glyph atlas
    const Bounds three = Layout("888");
    // Two more advances plus the first glyph come to nearly three widths; 2.5 leaves room for side
    // bearings.
    EXPECT_GT(three.width(), 2.5f * one.width());
    Layout("8 8");
    // Two quads for three characters: the space moves the pen but emits no vertices.
    EXPECT_EQ(last.vertices.size(), 8u);
    // The measured width agrees with what is drawn (glyph side bearings aside).
    Layout("8888");
    EXPECT_NEAR(text->preferredWidth(), BoundsOf(last).width(), 0.15f * 50);
    EXPECT_GT(text->preferredWidth(), 0);
    // Bigger font, bigger glyphs.
    const Bounds small = Layout("Score");
    text->fontSize = 100;
    const Bounds big = Layout("Score");
    // Atlases of different sizes round glyph boxes to their own pixels: a few per cent.
    EXPECT_NEAR(big.width(), 2 * small.width(), 0.04f * big.width());
    EXPECT_NEAR(big.height(), 2 * small.height(), 0.04f * big.height());
}

TEST_F(Texts, AlignmentPlacesTheLineInTheRect) {
    // Screen 1920 x 1080: units are pixels. Rect x 460..1460, y 440..640.
    const Bounds left = Layout("Auras", Text::Align::Left);
    const Bounds centre = Layout("Auras", Text::Align::Center);
    const Bounds right = Layout("Auras", Text::Align::Right);
    EXPECT_NEAR(left.xMin, 460, 10);
    EXPECT_NEAR(right.xMax, 1460, 10);
    EXPECT_NEAR(centre.cx(), 960, 10);
    // Alignment may only shift the line, hence the much tighter tolerance than for the edges,
    // where side bearings count.
    EXPECT_NEAR(left.width(), right.width(), 1e-3f);

    const Bounds top = Layout("HUD", Text::Align::Center, Text::VAlign::Top);
    const Bounds middle = Layout("HUD", Text::Align::Center, Text::VAlign::Middle);
    const Bounds bottom = Layout("HUD", Text::Align::Center, Text::VAlign::Bottom);
    EXPECT_GT(top.yMin, middle.yMin);
    EXPECT_GT(middle.yMin, bottom.yMin);
    EXPECT_LE(top.yMax, 640.5f);
    EXPECT_GE(bottom.yMin, 439.5f);
    // Capitals are centred on the rect's middle.
    EXPECT_NEAR((middle.yMin + middle.yMax) / 2, 540, 2);
}

TEST_F(Texts, NewLinesStackDownward) {
    const Bounds one = Layout("Best", Text::Align::Left, Text::VAlign::Top);
    const Bounds two = Layout("Best\nBest", Text::Align::Left, Text::VAlign::Top);
    // Eight letters make 32 vertices; the line break adds none.
    EXPECT_EQ(last.vertices.size(), 32u);
    // With top alignment the first line must not move when a second one is added below it.
    EXPECT_NEAR(two.yMax, one.yMax, 1e-3f);
    EXPECT_LT(two.yMin, one.yMin - 0.9f * 50);
    EXPECT_GT(text->preferredHeight(), 2 * 50 * 0.9f);
    // Latin-1 and bullets come from the atlas too (two bytes of UTF-8 are one glyph).
    Layout("3 × é");
    // Three glyphs and two spaces. Decoding byte by byte would give five glyphs and 20 vertices.
    EXPECT_EQ(last.vertices.size(), 12u);
}

TEST_F(Texts, ScaledElementsScaleTheirText) {
    const Bounds full = Layout("Exit");
    obj->transform().SetLocalScale({0.5f, 0.5f, 1});
    const Bounds half = Layout("Exit");
    EXPECT_NEAR(half.width(), full.width() / 2, 0.04f * full.width());
    // The pivot is central, so the text shrinks towards its middle and stays there.
    EXPECT_NEAR(half.cx(), full.cx(), 1.5f);
    obj->transform().SetLocalScale({0, 0, 1});
    EXPECT_TRUE(Draw().vertices.empty());
}

TEST(Fonts, MissingFileLogsAndTextDrawsNothing) {
    LogCapture log;
    // Applies to the whole process, beyond this test's scene.
    Font::SetFiles("/nonexistent/regular.ttf", "/nonexistent/bold.ttf");
    {
        Scene scene;
        auto* ui = scene.EmplaceSystem<UISystem>(scene);
        SceneObject* c = scene.CreateObject("Canvas");
        c->AddComponent<Canvas>();
        SceneObject* o = scene.CreateObject("t", c);
        o->AddComponent<UIRect>();
        auto* t = o->AddComponent<Text>();
        t->text = "Hello";
        DrawList d;
        ui->BuildDrawList(d);
        EXPECT_TRUE(d.vertices.empty());
        // Measuring without a font must give zero, just as drawing gives no vertices.
        EXPECT_EQ(t->preferredWidth(), 0);
        scene.Frame(1.f / 60);
    }
    EXPECT_TRUE(log.Contains("/nonexistent/regular.ttf"));
    // The checks above are all EXPECT, which do not leave the test on failure, so the real fonts
    // are restored for the tests that follow.
    Font::SetFiles(VELMORA_FONT_FILE, VELMORA_FONT_BOLD_FILE);
    EXPECT_NE(Font::Get(true), nullptr);
}

TEST(Fonts, Utf8Decoding) {
    struct Case {
        const char* s;
        std::vector<uint32_t> cps;
    };
    // Some literals are split because a hex escape swallows following hex digits: "\x97B" would be
    // one escape. For C3 97 the payload bits are 3 * 64 + 0x17 = 0xD7.
    const Case cases[] = {
        {"A\xC3\x97"
         "B",
         {'A', 0xD7, 'B'}},          // ×
        {"\xE2\x80\xA2", {0x2022}},  // •
        {"\xC3", {'?'}},             // cut short
        {"\xFF"
         "a",
         {'?', 'a'}},  // not a lead byte
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        const std::string_view s = c.s;
        // NextCodepoint moves i forward itself. The loop ends only if malformed bytes are consumed
        // too, which the last two cases exercise.
        for (size_t i = 0; i < s.size();) got.push_back(Font::NextCodepoint(s, i));
        EXPECT_EQ(got, c.cps) << c.s;
    }
}

TEST_F(Texts, GlyphAtlasIsUprightLikeEveryTexture) {
    // Texture rows run bottom-up (v = 0 at the first row). In a "T", the bar is at the
    // top: its top-left corner is inked, its bottom-left corner is not.
    Layout("T");
    ASSERT_EQ(last.vertices.size(), 4u);
    const Texture& atlas = *last.commands[0].texture;
    // Samples the atlas at a fraction of the glyph's own box, (0, 0) being bottom-left, so the
    // test needs no knowledge of where the glyph was packed.
    auto alphaAt = [&](float fx, float fy) {
        const Vec2 a = last.vertices[0].uv, c = last.vertices[2].uv;  // bottom-left, top-right
        const float u = a.x + (c.x - a.x) * fx, v = a.y + (c.y - a.y) * fy;
        // A coordinate of exactly 1 would land one past the last column, hence the cap; the row
        // below does the same.
        const int x = std::min(int(u * float(atlas.width())), atlas.width() - 1);
        const int y = std::min(int(v * float(atlas.height())), atlas.height() - 1);
        return atlas.PixelAt(x, y)[3];
    };
    EXPECT_GT(alphaAt(0.1f, 0.9f), 128);
    EXPECT_LT(alphaAt(0.1f, 0.1f), 32);
    EXPECT_GT(alphaAt(0.5f, 0.1f), 128);  // the stem reaches the baseline
    // And the quad itself runs bottom-left to top-right in pixels.
    EXPECT_LT(last.vertices[0].position.y, last.vertices[2].position.y);
}
