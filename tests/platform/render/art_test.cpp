// Procedural textures, sprites, materials and sorting layers (no GL needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/ProceduralArt.h"
#include "platform/render/Renderers.h"
#include "platform/render/SortingLayers.h"

namespace vm {
namespace {

TEST(ProceduralArtTest, EveryTextureHasSoftEdgesAroundAVisibleShape) {
    for (const char* name :
         {"softCircle", "glow", "ring", "roundedRect", "rocket", "rock", "missile", "missileBase",
          "missileDisabler", "arrow", "spark", "cloud", "mountain", "bubble"}) {
        SCOPED_TRACE(name);
        auto tex = ProceduralArt::Get(name);
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->name(), name);
        ASSERT_EQ(tex->pixels().size(),
                  static_cast<size_t>(tex->width() * tex->height() * tex->bytesPerPixel()));
        int clear = 0, solid = 0, partial = 0;
        // Transparent pixels carry a nearby colour, not black, so filtering leaves no fringe.
        bool blackFringe = false;
        for (int y = 0; y < tex->height(); ++y)
            for (int x = 0; x < tex->width(); ++x) {
                const auto p = tex->PixelAt(x, y);
                if (p[3] == 0)
                    ++clear;
                else if (p[3] >= 200)
                    ++solid;
                else
                    ++partial;
                if (p[3] == 0 && p[0] == 0 && p[1] == 0 && p[2] == 0) blackFringe = true;
            }
        EXPECT_GT(clear, 0);
        // Rows run from the bottom (v = 0) up; the top-left corner is empty in every one.
        EXPECT_EQ(tex->PixelAt(0, tex->height() - 1)[3], 0);
        EXPECT_GT(solid + partial, tex->width() * tex->height() / 20) << "something is drawn";
        EXPECT_GT(partial, 0) << "edges are anti-aliased";
        EXPECT_FALSE(blackFringe);
    }
}

// The base must read as a dark machine with a red lamp, the disabler as a bright cyan core:
// both are drawn in their own colours (the templates tint them white).
TEST(ProceduralArtTest, BaseIsDarkWithARedLampAndDisablerGlowsCyan) {
    auto at = [](const Texture& t, float u, float v) {
        const int x = std::min(t.width() - 1, int(u * t.width()));
        const int y = std::min(t.height() - 1, int(v * t.height()));
        const uint8_t* p = &t.pixels()[static_cast<size_t>((y * t.width() + x) * 4)];
        return Color{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    };
    auto base = ProceduralArt::Get("missileBase");
    ASSERT_EQ(base->width(), 2 * base->height());  // as wide as the base's 4 x 2 units
    double luma = 0;
    int opaque = 0;
    const auto& px = base->pixels();
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i + 3] > 200) {
            luma += (0.3 * px[i] + 0.59 * px[i + 1] + 0.11 * px[i + 2]) / 255.0;
            ++opaque;
        }
    ASSERT_GT(opaque, 0);
    EXPECT_LT(luma / opaque, 0.45);  // an armoured body, not a red block
    const Color lamp = at(*base, 0.5f, 0.72f);
    EXPECT_GT(lamp.a, 0.9f);
    EXPECT_GT(lamp.r, 0.8f);
    EXPECT_LT(lamp.b, lamp.r * 0.6f);

    auto disabler = ProceduralArt::Get("missileDisabler");
    const Color core = at(*disabler, 0.5f, 0.6f);
    EXPECT_GT(core.a, 0.9f);
    EXPECT_GT(core.g, 0.85f);
    EXPECT_GT(core.b, 0.85f);
    const Color pedestal = at(*disabler, 0.5f, 0.05f);
    EXPECT_GT(pedestal.a, 0.9f);
    EXPECT_LT(pedestal.g, 0.5f);
}

// The shield reads as an energy bubble: nearly clear inside, a bright rim, and no hard
// outline (the rim fades out towards the texture's edge).
TEST(ProceduralArtTest, BubbleIsClearInsideWithASoftBrightRim) {
    auto tex = ProceduralArt::Get("bubble");
    const int w = tex->width(), y = tex->height() / 2;
    auto alphaAt = [&](float u) {
        const int x = std::min(w - 1, int(u * w));
        return tex->pixels()[static_cast<size_t>((y * w + x) * 4 + 3)] / 255.f;
    };
    float rim = 0, rimU = 0;
    for (int x = w / 2; x < w; ++x)
        if (alphaAt((x + 0.5f) / w) >= rim) {  // the outer end of any plateau
            rim = alphaAt((x + 0.5f) / w);
            rimU = (x + 0.5f) / w;
        }
    EXPECT_LT(alphaAt(0.5f), 0.2f);
    EXPECT_LT(alphaAt(0.6f), 0.2f);
    EXPECT_GT(rim, 0.6f);
    EXPECT_GT(rimU, 0.85f);  // at the edge, not a filled disc
    // Softly off: outside the rim the fade spans several pixels, not a one-pixel outline.
    int fading = 0;
    for (int x = int(rimU * w); x < w; ++x) {
        const float a = alphaAt((x + 0.5f) / w);
        if (a > 0.1f * rim && a < 0.9f * rim) ++fading;
    }
    EXPECT_GE(fading, 3);
    EXPECT_LT(alphaAt(0.999f), 0.05f);
}

TEST(ProceduralArtTest, CachesSizesSpritesAndNamesUnknownArt) {
    EXPECT_EQ(ProceduralArt::Get("rock").get(), ProceduralArt::Get("rock").get());
    auto white = ProceduralArt::Get("white");
    for (size_t i = 0; i < white->pixels().size(); ++i) ASSERT_EQ(white->pixels()[i], 255);
    Sprite rocket = ProceduralArt::MakeSprite("rocket", 2.f);
    EXPECT_FLOAT_EQ(rocket.worldSize().y, 2.f);
    EXPECT_FLOAT_EQ(rocket.worldSize().x, 2.f * rocket.texture->width() / rocket.texture->height());
    EXPECT_EQ(rocket.texture->glId(), 0u);  // no GL context here: nothing uploads
    LogCapture log;
    auto unknown = ProceduralArt::Get("unicorn");
    EXPECT_EQ(unknown.get(), white.get());
    EXPECT_TRUE(log.Contains("unicorn"));
}

// Art is sized before it is drawn (the pixels come later, from a worker): every drawing
// must fill exactly the size given out first, and keep its sampling. Art in white alone
// is kept one byte a pixel; a colour drawn into it would be lost, and is reported.
TEST(ProceduralArtTest, EveryTextureIsDrawnAtTheSizeItWasGivenOutWith) {
    const std::vector<std::string> white = {"white", "softCircle", "glow",   "roundedRect", "arrow",
                                            "spark", "streak",     "flare", "haze"};
    for (const char* name :
         {"white", "softCircle", "glow", "ring", "roundedRect", "rocket", "rock", "missile",
          "missileBase", "missileDisabler", "beam", "arrow", "spark", "flame", "cloud",
          "mountain", "bubble", "shieldIcon", "ridge", "crags", "spires", "stars", "bolt",
          "streak", "flare", "haze"}) {
        SCOPED_TRACE(name);
        auto tex = ProceduralArt::Get(name);
        const int w = tex->width(), h = tex->height();
        LogCapture log;
        const bool coverage = std::find(white.begin(), white.end(), name) != white.end();
        EXPECT_EQ(tex->format(), coverage ? Texture::Format::alpha : Texture::Format::rgba);
        ASSERT_EQ(tex->pixels().size(), static_cast<size_t>(w * h * tex->bytesPerPixel()));
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        EXPECT_EQ(tex->width(), w);
        EXPECT_EQ(tex->height(), h);
        const bool stars = std::string(name) == "stars";
        EXPECT_EQ(tex->repeat, stars);
        EXPECT_EQ(tex->mipmaps, !stars);
    }
}

TEST(TextureTest, AWrongSizedBufferIsReportedAndPaddedToTransparent) {
    LogCapture log;
    Texture t(2, 2, std::vector<uint8_t>(5, 255), "short");
    EXPECT_TRUE(log.Contains("short"));
    ASSERT_EQ(t.pixels().size(), 16u);
    EXPECT_EQ(t.pixels()[15], 0);
}

TEST(SpriteTest, DrawSizeIsTheGivenSizeOrTheSpritesOwn) {
    Scene scene;
    auto& r = *scene.CreateObject("Sprite")->AddComponent<SpriteRenderer>();
    r.sprite.texture = ProceduralArt::Get("white");  // 4 x 4 px
    r.sprite.pixelsPerUnit = 2;
    EXPECT_EQ(r.drawSize(), (Vec2{2, 2}));
    r.sprite.uv = {0, 0, 0.5f, 1};
    EXPECT_EQ(r.drawSize(), (Vec2{1, 2}));
    r.size = {3, 0.5f};
    EXPECT_EQ(r.drawSize(), (Vec2{3, 0.5f}));
}

TEST(SortingLayerTest, LayersKeepTheirOrderAndUnknownNamesSortAsDefault) {
    EXPECT_LT(SortingLayerIndex("BackGround"), SortingLayerIndex("Path"));
    EXPECT_LT(SortingLayerIndex("Path"), SortingLayerIndex("Default"));
    EXPECT_LT(SortingLayerIndex("Default"), SortingLayerIndex("Front"));
    EXPECT_EQ(SortingLayerIndex("Nowhere"), SortingLayerIndex("Default"));
    EXPECT_EQ(SortingLayerIndex("background"), SortingLayerIndex("Default"));  // exact names
}

TEST(MaterialTest, NamedParametersReadBackAndUnsetOnesReadZero) {
    Material m("sky");
    m.SetColor("_TopColor", {1, 0, 0, 1});
    m.SetVector("_Filter", {1, 0.5f, 1, 0.5f});
    m.SetFloat("_Intensity", 2);
    EXPECT_EQ(m.GetColor("_TopColor"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(m.GetVector("_Filter").y, 0.5f);
    EXPECT_EQ(m.GetFloat("_Intensity"), 2.f);
    EXPECT_TRUE(m.HasFloat("_Intensity"));
    EXPECT_EQ(m.GetFloat("_Missing"), 0.f);
    EXPECT_EQ(m.GetColor("_Missing"), Color::Clear());
    m.color = {0.5f, 0.5f, 0.5f, 1};
    EXPECT_EQ(m.GetColor("_Color"), m.color);
}

TEST(MeshTest, EveryChangeOfTheListsIsANewVersion) {
    Mesh mesh;
    uint64_t v = mesh.version();
    mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_GT(mesh.version(), v);
    v = mesh.version();
    mesh.SetTriangles({0, 1, 2});
    EXPECT_GT(mesh.version(), v);
    Mesh copy = mesh;
    EXPECT_EQ(copy.triangles(), mesh.triangles());
    v = mesh.version();
    mesh.Clear();
    EXPECT_GT(mesh.version(), v);
    EXPECT_TRUE(mesh.vertices().empty());
    EXPECT_EQ(copy.vertices().size(), 3u);
}

}  // namespace
}  // namespace vm
