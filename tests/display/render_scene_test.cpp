// The GLES renderer in a real (hidden) SDL window: draw, read the pixels back, compare.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../platform/render/RenderTestScene.h"
#include "support/HiddenGl.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"
#include "support/TempDir.h"

#include "platform/ui/UI.h"
#include "platform/ui/UISystem.h"

namespace vm {
namespace {

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult Near(Rgb got, Color want, int tolerance = 3) {
    const int wr = static_cast<int>(std::lround(want.r * 255)),
              wg = static_cast<int>(std::lround(want.g * 255)),
              wb = static_cast<int>(std::lround(want.b * 255));
    if (std::abs(got.r - wr) <= tolerance && std::abs(got.g - wg) <= tolerance &&
        std::abs(got.b - wb) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b
                                         << "), want (" << wr << ", " << wg << ", " << wb << ")";
}

// A hidden window with a GLES 3.0 context, a scene and its render system.
class RenderDisplay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testgl::InitVideo(); }
    static void TearDownTestSuite() { testgl::QuitVideo(); }

    void SetUp() override {
        testgl::Open("render test", window_, gl_);
        scene_ = std::make_unique<Scene>();
        render_ = scene_->EmplaceSystem<RenderSystem>(*scene_);
    }
    void TearDown() override {
        scene_.reset();
        testgl::Close(window_, gl_);
        Screen::width = 1280;
        Screen::height = 720;
    }
    // A window of another size sharing the context (resizing a hidden window does not
    // resize its surface everywhere).
    void Resize(int w, int h) {
        SDL_Window* next =
            SDL_CreateWindow("render test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(next, nullptr) << SDL_GetError();
        ASSERT_EQ(SDL_GL_MakeCurrent(next, gl_), 0) << SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = next;
        Screen::width = w;
        Screen::height = h;
    }
    // Runs one frame and reads what it drew.
    void Frame() {
        scene_->Frame(1.f / 60.f);
        ASSERT_TRUE(ReadFramebuffer(pixels_, w_, h_));
    }
    // Pixel at (x, y) with y counted from the bottom, as the camera reports it.
    Rgb At(float x, float y) const {
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        const size_t i = (static_cast<size_t>(h_ - 1 - py) * w_ + px) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    Rgb AtWorld(float x, float y) const {
        const Vec3 p = Camera::main()->WorldToScreenPoint({x, y, 0});
        return At(p.x, p.y);
    }
    SpriteRenderer* Square(Vec3 at, Color c, const char* layer = "Default", int order = 0) {
        SceneObject* o = scene_->CreateObject("Square");
        o->transform().SetPosition(at);
        auto* s = o->AddComponent<SpriteRenderer>();
        s->sprite = ProceduralArt::MakeSprite("white");
        s->size = {2, 2};
        s->color = c;
        s->sortingLayerName = layer;
        s->sortingOrder = order;
        return s;
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<Scene> scene_;
    RenderSystem* render_ = nullptr;
    std::vector<uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

TEST_F(RenderDisplay, TestSceneShowsItsColoursAtKnownPixelsAtEverySize) {
    rendertest::BuildRenderTestScene(*scene_);
    // The second size changes the aspect: the GPU projection must follow the camera's math.
    for (auto [w, h] : {std::pair{320, 240}, std::pair{480, 240}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Resize(w, h);
        Frame();
        ASSERT_EQ(w_, w);
        EXPECT_TRUE(Near(At(2, 2), rendertest::kBackground));
        EXPECT_TRUE(Near(AtWorld(-4, -1.7f), rendertest::kTriangle));      // inside the triangle
        EXPECT_TRUE(Near(AtWorld(-2.5f, 0.5f), rendertest::kBackground));  // beside its edge
        EXPECT_TRUE(Near(AtWorld(3, 0), rendertest::kTint));
        EXPECT_TRUE(Near(AtWorld(3.9f, 0.9f), rendertest::kTint));  // inner corner
        EXPECT_TRUE(Near(AtWorld(4.2f, 0), rendertest::kBackground));
    }
    // Hand-computed at 320x240: (3, 0) is 3 units * 24 px right of the centre.
    Resize(320, 240);
    Frame();
    EXPECT_TRUE(Near(At(232, 120), rendertest::kTint));
    EXPECT_TRUE(Near(At(260, 120), rendertest::kBackground));
}

TEST_F(RenderDisplay, LayersThenOrderInLayerThenCreationDecideWhatIsOnTop) {
    rendertest::BuildRenderTestScene(*scene_);
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
    // Left: a "Front" square made first still covers a later "Default" one.
    Square({-3, 2.5f, 0}, blue, "Front");
    Square({-3, 2.5f, 0}, red, "Default");
    // Middle: a higher order in the same layer wins over creation.
    Square({0, -3, 0}, green, "Default", 1);
    Square({0, -3, 0}, red, "Default", 0);
    // Right: equal layer and order, the later one is on top.
    Square({3, -3.5f, 0}, red, "BackGround");
    Square({3, -3.5f, 0}, blue, "BackGround");
    // An unknown layer sorts as "Default": above "Path", below "Front".
    Square({-4, -1.7f, 0}, red, "NoSuchLayer");
    Frame();
    EXPECT_TRUE(Near(AtWorld(-3, 2.5f), blue));
    EXPECT_TRUE(Near(AtWorld(0, -3), green));
    EXPECT_TRUE(Near(AtWorld(3, -3.5f), blue));
    EXPECT_TRUE(Near(AtWorld(-4, -1.7f), red));
}

TEST_F(RenderDisplay, HiddenAndDisabledRenderersAreNotDrawn) {
    auto o = rendertest::BuildRenderTestScene(*scene_);
    o.tinted->SetEnabled(false);
    o.triangle->gameObject().SetActive(false);
    Frame();
    EXPECT_TRUE(Near(AtWorld(3, 0), rendertest::kBackground));
    EXPECT_TRUE(Near(AtWorld(-4, -1.7f), rendertest::kBackground));
}

// Scales the picture by `factor` through the sprite shader's _Color.
class DimEffect : public PostEffect {
  public:
    float factor = 0.5f;
    void RenderPass(unsigned source, int, int) override {
        Material m("sprite");
        m.color = {factor, factor, factor, 1};
        RenderSystem::DrawFullScreen(source, m);
    }
};

TEST_F(RenderDisplay, PostEffectsRunInTurnAndTheLastOneReachesTheScreen) {
    auto o = rendertest::BuildRenderTestScene(*scene_);
    auto* first = o.camera->gameObject().AddComponent<DimEffect>();
    Frame();
    EXPECT_TRUE(Near(AtWorld(3, 0), rendertest::kTint * 0.5f));
    auto* second = o.camera->gameObject().AddComponent<DimEffect>();
    Frame();
    EXPECT_TRUE(Near(AtWorld(3, 0), rendertest::kTint * 0.25f));
    auto* third = o.camera->gameObject().AddComponent<DimEffect>();
    third->factor = 2.f;  // a third pass goes through both ping-pong targets
    Frame();
    EXPECT_TRUE(Near(AtWorld(3, 0), rendertest::kTint * 0.5f));
    first->SetEnabled(false);
    second->SetEnabled(false);
    third->SetEnabled(false);
    Frame();
    EXPECT_TRUE(Near(AtWorld(3, 0), rendertest::kTint));
}

// The glow shader runs its quarter-size pre-pass (the blurred bright parts) first.
class GlowEffect : public PostEffect {
  public:
    float intensity = 1;
    void RenderPass(unsigned source, int, int) override {
        Material m("glow");
        const float threshold = 0.5f, knee = 0.25f;
        m.SetVector("_Filter", {threshold, threshold - knee, 2 * knee, 0.25f / (knee + 1e-5f)});
        m.SetColor("_Tint", {1, 1, 1, 1});
        m.SetFloat("_Intensity", intensity);
        RenderSystem::DrawFullScreen(source, m);
    }
};

TEST_F(RenderDisplay, PassesThatOnlyAddLightStartWithTheSecondFrame) {
    auto o = rendertest::BuildRenderTestScene(*scene_);
    o.camera->gameObject().AddComponent<rendertest::AddLightEffect>();
    Frame();  // the first picture comes without it (its programs are not yet compiled)
    EXPECT_TRUE(Near(AtWorld(3, 0), rendertest::kTint));
    Frame();
    EXPECT_TRUE(Near(AtWorld(3, 0), {1, 1, 0, 1}, 8));  // orange doubled: (2, 1, 0) clamped
}

TEST_F(RenderDisplay, GlowBrightensAroundBrightShapesOnlyAndScalesWithIntensity) {
    auto o = rendertest::BuildRenderTestScene(*scene_);
    Square({0, 0, 0}, Color::White(), "Front");
    auto* glow = o.camera->gameObject().AddComponent<GlowEffect>();
    glow->intensity = 0;
    Frame();
    const Rgb plainNear = AtWorld(1.15f, 0), plainFar = AtWorld(-0.5f, -4.5f);
    EXPECT_TRUE(Near(plainNear, rendertest::kBackground));
    glow->intensity = 1;
    Frame();
    const Rgb lit = AtWorld(1.15f, 0);
    EXPECT_GT(lit.r, plainNear.r + 10);  // a halo spills past the white square's edge
    EXPECT_GT(lit.b, plainNear.b + 10);
    EXPECT_TRUE(Near(AtWorld(-0.5f, -4.5f), {plainFar.r / 255.f, plainFar.g / 255.f,
                                             plainFar.b / 255.f, 1}));  // dark stays dark
}

TEST_F(RenderDisplay, MaterialsBindNamedParametersAndTextureOffsetAndScale) {
    rendertest::BuildRenderTestScene(*scene_);
    // The sky shader reads two named colours.
    auto* sky = Square({0, 0, 0}, Color::White());
    sky->material = std::make_shared<Material>("sky");
    sky->material->SetVector("_TopColor", {1, 0, 0, 1});
    sky->material->SetColor("_BottomColor", {0, 0, 1, 1});
    sky->material->SetFloat("_NotInTheShader", 3.f);  // ignored
    // A two-pixel texture, red | blue, shifted by half its width: blue | red.
    auto tex = std::make_shared<Texture>(2, 1, std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255},
                                         "halves");
    tex->smooth = false;
    auto* shifted = Square({3, 3, 0}, Color::White());
    shifted->sprite.texture = tex;
    shifted->material = std::make_shared<Material>();
    shifted->material->mainTextureOffset = {0.5f, 0};
    // Scale 2 tiles the texture twice: red | blue | red | blue.
    auto* tiled = Square({-3, 3, 0}, Color::White());
    tiled->sprite.texture = tex;
    tiled->material = std::make_shared<Material>();
    tiled->material->mainTextureScale = {2, 1};
    // Clamped at first: past the right edge stays blue. Wrapping switched on after the
    // first upload takes effect.
    Frame();
    EXPECT_TRUE(Near(AtWorld(3.5f, 3), {0, 0, 1, 1}));
    tex->repeat = true;
    Frame();
    EXPECT_TRUE(Near(AtWorld(0, 0.9f), {1, 0, 0, 1}, 20));
    EXPECT_TRUE(Near(AtWorld(0, -0.9f), {0, 0, 1, 1}, 20));
    EXPECT_TRUE(Near(AtWorld(2.5f, 3), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(AtWorld(3.5f, 3), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(AtWorld(-3.75f, 3), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(AtWorld(-3.25f, 3), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(AtWorld(-2.75f, 3), {1, 0, 0, 1}));
}

TEST_F(RenderDisplay, AMissingOrBrokenShaderIsReportedAndDrawsAsSprite) {
    test::TempDir dir;
    const std::string shaders = RenderSystem::ShaderDirectory();
    std::filesystem::copy_file(shaders + "/sprite.vert", dir.File("broken.vert"));
    std::ofstream(dir.File("broken.frag")) << "#version 300 es\nthis is not glsl\n";
    RenderSystem::SetShaderDirectory(dir.path());
    rendertest::BuildRenderTestScene(*scene_);
    auto* missing = Square({-3, 3, 0}, {0, 0, 1, 1});
    missing->material = std::make_shared<Material>("doesNotExist");
    auto* broken = Square({3, 3, 0}, {1, 0, 0, 1});
    broken->material = std::make_shared<Material>("broken");
    {
        LogCapture log;
        Frame();
        EXPECT_TRUE(log.Contains("doesNotExist.vert"));
        EXPECT_TRUE(log.Contains("broken.frag"));
        EXPECT_TRUE(log.Contains("\"sprite\" instead"));
    }
    RenderSystem::SetShaderDirectory({});
    EXPECT_TRUE(Near(AtWorld(-3, 3), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(AtWorld(3, 3), {1, 0, 0, 1}));
    {
        LogCapture log;
        Frame();  // reported once, not every frame
        EXPECT_FALSE(log.Contains("doesNotExist"));
    }
}

TEST_F(RenderDisplay, LinkedProgramsAreKeptBetweenRunsAndOnesTheDriverRefusesAreMadeAgain) {
    test::TempDir dir;
    RenderSystem::SetProgramCacheDirectory(dir.path() + "/programs");
    struct Restore {
        ~Restore() { RenderSystem::SetProgramCacheDirectory({}); }
    } restore;
    auto saved = [&] {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/programs"))
            files.push_back(e.path().string());
        return files;
    };
    // A new context each time, as a new start of the game would have.
    auto start = [&] {
        scene_.reset();
        testgl::Close(window_, gl_);
        testgl::Open("render test", window_, gl_);
        scene_ = std::make_unique<Scene>();
        render_ = scene_->EmplaceSystem<RenderSystem>(*scene_);
        rendertest::BuildRenderTestScene(*scene_);
        Frame();
    };
    start();
    const std::vector<uint8_t> compiled = pixels_;
    const int made = render_->stats().programsCompiled;
    EXPECT_GT(made, 0);
    EXPECT_EQ(render_->stats().programsFromCache, 0);
    EXPECT_EQ(saved().size(), size_t(made));

    start();
    EXPECT_EQ(render_->stats().programsCompiled, 0);
    EXPECT_EQ(render_->stats().programsFromCache, made);
    EXPECT_EQ(pixels_, compiled);

    // Damaged files (a full disk, another driver's): compiled again, and saved whole.
    for (const std::string& f : saved()) std::ofstream(f, std::ios::trunc) << "not a program";
    {
        LogCapture log;
        start();
    }
    EXPECT_EQ(render_->stats().programsCompiled, made);
    EXPECT_EQ(pixels_, compiled);
    start();
    EXPECT_EQ(render_->stats().programsFromCache, made);
    EXPECT_EQ(pixels_, compiled);
}

TEST_F(RenderDisplay, ABrokenPrePassIsReportedOnceAndThePassDrawsWithoutIt) {
    test::TempDir dir;
    const std::string shaders = RenderSystem::ShaderDirectory();
    for (const char* f : {"sprite.vert", "sprite.frag", "glow.vert", "glow.frag"})
        std::filesystem::copy_file(shaders + "/" + f, dir.File(f));
    std::ofstream(dir.File("glow_pre.frag")) << "#version 300 es\nthis is not glsl\n";
    RenderSystem::SetShaderDirectory(dir.path());
    auto o = rendertest::BuildRenderTestScene(*scene_);
    auto* glow = o.camera->gameObject().AddComponent<GlowEffect>();
    glow->intensity = 0;  // the pass then copies the picture, whatever its bright parts
    {
        LogCapture log;
        Frame();
        EXPECT_TRUE(log.Contains("glow_pre.frag"));
    }
    EXPECT_TRUE(Near(AtWorld(3, 0), rendertest::kTint));
    {
        LogCapture log;
        Frame();
        EXPECT_FALSE(log.Contains("glow_pre"));
    }
    EXPECT_TRUE(Near(AtWorld(3, 0), rendertest::kTint));
    RenderSystem::SetShaderDirectory({});
}

TEST_F(RenderDisplay, MeshesFollowNewListsAndRefuseBadIndices) {
    auto o = rendertest::BuildRenderTestScene(*scene_);
    Frame();
    EXPECT_TRUE(Near(AtWorld(-4, -1.7f), rendertest::kTriangle));
    // Move the triangle to the lower right, with new vertices and no colours (white).
    o.triangle->mesh->SetVertices({{1, -4, 0}, {5, -4, 0}, {3, -2, 0}});
    o.triangle->mesh->SetColors({});
    Frame();
    EXPECT_TRUE(Near(AtWorld(-4, -1.7f), rendertest::kBackground));
    EXPECT_TRUE(Near(AtWorld(3, -3.5f), Color::White()));
    // The renderer's colour and the object's transform apply too.
    o.triangle->color = {0, 0, 1, 1};
    o.triangle->transform().SetPosition({0, 1, 0});
    Frame();
    EXPECT_TRUE(Near(AtWorld(3, -2.5f), {0, 0, 1, 1}));
    // An index past the vertex list is refused with a message, and nothing is drawn.
    o.triangle->mesh->SetTriangles({0, 1, 7});
    LogCapture log;
    Frame();
    EXPECT_TRUE(log.Contains("not drawn"));
    EXPECT_TRUE(Near(AtWorld(3, -2.5f), rendertest::kBackground));
}

TEST_F(RenderDisplay, ParticlesAndTrailsDraw) {
    auto o = rendertest::BuildRenderTestScene(*scene_);
    o.particles->SetEmitting(false);
    o.particles->startSpeed = 0;
    o.particles->startSize = 1.5f;
    o.particles->startColor = {1, 1, 0, 1};
    o.particles->Emit(1);
    SceneObject* mover = scene_->CreateObject("Mover");
    mover->transform().SetPosition({-5, -4, 0});
    auto* trail = mover->AddComponent<TrailRenderer>();
    trail->time = 10;
    trail->width = 0.5f;
    trail->startColor = trail->endColor = {0, 1, 1, 1};
    for (int i = 0; i < 10; ++i) {
        mover->transform().SetPosition({-5.f + i * 0.5f, -4, 0});
        Frame();
    }
    EXPECT_TRUE(Near(AtWorld(0, 4), {1, 1, 0, 1}, 12));  // the soft circle's solid core
    EXPECT_TRUE(Near(AtWorld(-3, -4), {0, 1, 1, 1}));
    EXPECT_TRUE(Near(AtWorld(-3, -3.5f), rendertest::kBackground));
}

TEST_F(RenderDisplay, ScreenshotWritesThePresentedFrameTopRowFirst) {
    rendertest::BuildRenderTestScene(*scene_);
    Square({0, 4, 0}, {1, 0, 0, 1}, "Front");  // a red band at the top
    Frame();
    test::TempDir dir;
    const std::string path = dir.File("shot.png");
    ASSERT_TRUE(SaveScreenshot(path));
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    auto px = [&](int x, int y) {  // y from the top, as in the file
        const size_t i = (static_cast<size_t>(y) * w + x) * 4;
        return Rgb{png[i], png[i + 1], png[i + 2]};
    };
    EXPECT_TRUE(Near(px(160, 5), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(px(232, 120), rendertest::kTint));
    stbi_image_free(png);
    EXPECT_FALSE(SaveScreenshot(dir.File("no/such/dir/x.png")));
}

TEST(RenderBinary, ScreenshotOptionWritesAPngOfTheWindowSize) {
    test::TempDir dir;
    const std::string png = dir.File("last.png");
    const std::string cmd = std::string(VELMORA_BINARY_DIR) + "/src/velmora --window 320x200 " +
                            "--frames 3 --seed 1 --data-dir " + dir.path() + " --screenshot " +
                            png + " > " + dir.File("out.txt") + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr) << "no PNG at " << png;
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    stbi_image_free(data);
}

TEST_F(RenderDisplay, UiLabelAndHalfFilledRadialImageDrawOverTheWorld) {
    rendertest::BuildRenderTestScene(*scene_);
    scene_->EmplaceSystem<UISystem>(*scene_);
    SceneObject* canvasObj = scene_->CreateObject("Canvas");
    auto* canvas = canvasObj->AddComponent<Canvas>();
    canvas->referenceResolution = {320, 240};
    canvasObj->AddComponent<UIRect>()->Stretch();

    SceneObject* img = scene_->CreateObject("Radial", canvasObj);
    auto* imgRect = img->AddComponent<UIRect>();
    imgRect->anchoredPosition = {-80, 0};
    imgRect->sizeDelta = {80, 80};
    auto* image = img->AddComponent<Image>();
    image->color = {1, 0, 1, 1};
    image->fillMethod = Image::FillMethod::Radial360;
    image->fillAmount = 0.5f;

    SceneObject* label = scene_->CreateObject("Label", canvasObj);
    auto* labelRect = label->AddComponent<UIRect>();
    labelRect->anchoredPosition = {60, 80};
    labelRect->sizeDelta = {160, 50};
    auto* text = label->AddComponent<Text>();
    text->text = "VELMORA";
    text->fontSize = 40;
    text->color = {1, 1, 1, 1};

    Frame();
    Frame();
    // The radial image covers about half of its square (80 x 80 px centred at (80, 120)).
    int magenta = 0;
    for (int y = 82; y < 158; ++y)
        for (int x = 42; x < 118; ++x) {
            Rgb p = At(static_cast<float>(x), static_cast<float>(y));
            if (p.r > 240 && p.g < 15 && p.b > 240) ++magenta;
        }
    const int area = 76 * 76;
    EXPECT_GT(magenta, area * 2 / 5);
    EXPECT_LT(magenta, area * 3 / 5);
    // The label puts light pixels into its rect over the dark background.
    int light = 0;
    for (int y = 175; y < 225; ++y)
        for (int x = 140; x < 300; ++x) {
            Rgb p = At(static_cast<float>(x), static_cast<float>(y));
            if (p.r > 200 && p.g > 200 && p.b > 200) ++light;
        }
    EXPECT_GT(light, 50);
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// A finished fade leaves its full-screen image up with an alpha of almost nothing; it must
// cost no draw (each spanned pixel costs as much as a visible one), while anything that
// moves a pixel still draws. The same holds for world sprites and particles.
TEST_F(RenderDisplay, DrawsThatChangeNoPixelAreLeftOutAndFaintOnesStay) {
    auto o = rendertest::BuildRenderTestScene(*scene_);
    o.particles->gameObject().SetActive(false);  // a steady vertex count
    scene_->EmplaceSystem<UISystem>(*scene_);
    SceneObject* canvasObj = scene_->CreateObject("Canvas");
    canvasObj->AddComponent<Canvas>()->referenceResolution = {320, 240};
    canvasObj->AddComponent<UIRect>()->Stretch();
    SceneObject* fade = scene_->CreateObject("Fade", canvasObj);
    fade->AddComponent<UIRect>()->Stretch();
    auto* image = fade->AddComponent<Image>();
    image->raycastTarget = false;
    auto* square = Square({0, 3, 0}, Color::White(), "Front");

    fade->SetActive(false);
    square->SetEnabled(false);
    Frame();
    const int bare = render_->stats().drawCalls, bareVertices = render_->stats().vertices;
    const Rgb bareAt = At(2, 2);

    struct Case {
        float alpha;
        bool draws;
    };
    for (const Case c : {Case{4.47e-8f, false}, Case{0.0015f, false}, Case{0.01f, true},
                         Case{0.5f, true}}) {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha));
        fade->SetActive(true);
        image->color = {1, 1, 1, c.alpha};
        Frame();
        EXPECT_EQ(render_->stats().drawCalls, bare + (c.draws ? 1 : 0));
        if (c.draws)
            EXPECT_GT(At(2, 2).r, bareAt.r);  // white over the dark background
        else
            EXPECT_TRUE(Near(At(2, 2), rendertest::kBackground, 0));
        fade->SetActive(false);

        square->SetEnabled(true);
        square->color = {1, 1, 1, c.alpha};
        Frame();
        EXPECT_EQ(render_->stats().vertices, bareVertices + (c.draws ? 4 : 0));  // a quad
        square->SetEnabled(false);
    }
    // Opaque materials ignore alpha: an opaque sprite of alpha 0 still covers.
    square->SetEnabled(true);
    square->color = {1, 1, 1, 0};
    square->material = std::make_shared<Material>();
    square->material->opaque = true;
    Frame();
    EXPECT_TRUE(Near(AtWorld(0, 3), Color::White()));
}


TEST_F(RenderDisplay, AShapesFadedOutTrianglesChangeNothingAndOnesWithAVisibleCornerStay) {
    rendertest::BuildRenderTestScene(*scene_);
    // Two triangles side by side, white: the left one with one opaque corner (bottom left)
    // and two clear ones, the right one clear at all three (nothing to draw).
    auto shape = std::make_shared<Mesh>();
    shape->SetVertices({{0, 0, 0}, {0.5f, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    shape->SetColors({{1, 1, 1, 1}, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}});
    shape->SetTriangles({0, 1, 2, 1, 3, 4});
    SceneObject* o = scene_->CreateObject("Shape");
    o->transform().SetPosition({0, 0, 0});
    auto* s = o->AddComponent<SpriteRenderer>();
    s->shape = shape;
    s->size = {4, 4};
    s->sortingLayerName = "Front";
    Frame();
    // Near the opaque corner (the shape's pivot is its centre: that corner is at -2, -2).
    const Rgb lit = AtWorld(-1.8f, -1.8f);
    EXPECT_GT(lit.r + lit.g + lit.b, 3 * 50 + 150) << "white over the dark background";
    // The clear triangle leaves the background as it was.
    EXPECT_TRUE(Near(AtWorld(1.5f, -1.f), rendertest::kBackground, 0));
}

}  // namespace
}  // namespace vm
