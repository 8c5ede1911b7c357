/*
 * Checks how a row of background objects is laid out, moved, recycled and tinted, how the game
 * controller switches such rows on and off, and which material parameters the glow derives from
 * its settings. The fixture builds a row while its object is inactive, then steps the scene by
 * hand: a frame of zero length runs the start step, and later frames move the row. Positions are
 * read back in the row's own order, so a recycled object shows up at the end of the list.
 */
#include "atmosphere/ParallaxCreator.h"

#include <gtest/gtest.h>

#include <vector>

#include "atmosphere/AdditiveBlendingEffect.h"
#include "cave/ObjectPooler.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Renderers.h"
#include "run/GameController.h"

using namespace vm;

namespace {

// The smallest object a row can be filled with here; its sprite renderer is where the tests read
// the tint back.
Template Piece() {
    return Template{"piece", [](SceneObject& o) {
                        o.AddComponent<SpriteRenderer>();
                        o.AddComponent<ObjectPooler>();
                    }};
}

struct Parallax : ::testing::Test {
    Scene scene;
    void SetUp() override {
        Time::Reset();
        Random::Seed(3);
    }
    ParallaxCreator* Layer(int objects, float spacing = 10.f, float velocity = 60.f,
                           SceneObject* parent = nullptr) {
        SceneObject* o = scene.CreateObject("Layer", parent);
        // Inactive until the fields are filled in, so the component does not come up with its
        // defaults.
        o->SetActive(false);
        auto* l = o->AddComponent<ParallaxCreator>();
        l->noOfObjects = objects;
        l->displaceFactor = spacing;
        l->passingVelocity = velocity;
        l->layers = {Piece()};
        // A fresh holder per call, so two rows in one scene do not share one.
        l->poolHolder = scene.CreateObject("Holder");
        l->Tint = {0.2f, 0.4f, 0.6f, 0.5f};
        o->SetActive(true);
        return l;
    }
    // Not sorted: the order is that of the row's list, where the front is the next to be recycled
    // and the back the last placed.
    static std::vector<float> Xs(const ParallaxCreator& l) {
        std::vector<float> xs;
        for (const auto& r : l.parallaxes) xs.push_back(r->transform().localPosition().x);
        return xs;
    }
    void Frame(float dt = 1.f / 60.f) { scene.Frame(dt); }
};

void ExpectXs(const std::vector<float>& got, const std::vector<float>& want) {
    // A failed size check leaves only this helper, before the loop could index past the shorter
    // list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << "object " << i;
}

}  // namespace

TEST_F(Parallax, DefaultRowRecyclesOnlyPastTheLineAndRefillsOnTheRight) {
    // At velocity 60 and 1/60 s frames the row moves one unit a frame.
    ParallaxCreator* l = Layer(5);
    EXPECT_FLOAT_EQ(l->displaceFactor, 10.f);
    Frame(0.f);  // start step; nothing moves without a run
    // The half count is a whole-number division: 5 / 2 = 2 spacings of 10, so the row starts at
    // -20.
    EXPECT_FLOAT_EQ(l->startingPosition, 20.f);
    ExpectXs(Xs(*l), {-20, -10, 0, 10, 20});
    Frame();
    ExpectXs(Xs(*l), {-20, -10, 0, 10, 20});  // PlayerStarted is false

    l->PlayerStarted = true;
    Frame();  // the row moves by 1; the first object was at -20 exactly: kept
    ExpectXs(Xs(*l), {-21, -11, -1, 9, 19});
    // Taken before the frame, since recycling removes it from the front of the list.
    SceneObject* first = l->parallaxes.front().Get();
    // The line is checked before the move: -21 is past -20, so the new object is placed at 19 + 10
    // = 29, and then the whole row moves by 1, which leaves it at 28.
    Frame();  // now past the line: recycled, and a new one 10 beyond the rightmost
    ExpectXs(Xs(*l), {-12, -2, 8, 18, 28});
    // The pool is a ring as large as the row: the object that left comes back at once.
    EXPECT_EQ(l->parallaxes.back().Get(), first);
    EXPECT_EQ(l->prevParallax.Get(), first);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->transform().parent(), &l->transform());
    EXPECT_EQ(first->GetComponent<SpriteRenderer>()->color, l->Tint);
}

TEST_F(Parallax, RowsOfOtherSizesStartWhereTheirHalfCountSays) {
    // 7 objects: the first starts at -30, beyond the line, and goes in the first frame.
    ParallaxCreator* seven = Layer(7, 10.f, 0.f);
    // 4 objects: -20 .. 10.
    ParallaxCreator* four = Layer(4, 10.f, 0.f);
    Frame(0.f);
    EXPECT_FLOAT_EQ(seven->startingPosition, 30.f);
    EXPECT_FLOAT_EQ(four->startingPosition, 20.f);
    ExpectXs(Xs(*four), {-20, -10, 0, 10});
    ExpectXs(Xs(*seven), {-20, -10, 0, 10, 20, 30, 40});  // already refilled
    Frame();
    ExpectXs(Xs(*seven), {-20, -10, 0, 10, 20, 30, 40});  // one per frame, none left to go
}

TEST_F(Parallax, AtMostOneObjectIsRecycledPerFrame) {
    ParallaxCreator* l = Layer(5, 10.f, 0.f);
    Frame(0.f);
    // Puts the whole row past the line at once, so that a loop recycling more than one would show.
    for (auto& r : l->parallaxes) r->transform().SetLocalPosition({-100, 0, 0});
    SceneObject* second = l->parallaxes[1].Get();
    Frame();
    // The first left and came back (the ring) 10 beyond the last placed; the rest wait.
    EXPECT_EQ(l->parallaxes.front().Get(), second);
    EXPECT_EQ(l->parallaxes.size(), 5u);
    EXPECT_NEAR(Xs(*l).back(), -90.f, 1e-4f);  // next to the last placed, wherever it is
    EXPECT_NEAR(Xs(*l).front(), -100.f, 1e-4f);
}

TEST_F(Parallax, FogFactorMovesTheHueButKeepsTheTintsAlpha) {
    ParallaxCreator* l = Layer(3);
    Frame(0.f);
    // The fog's alpha differs from the tint's 0.5, so a blend that touched alpha would be noticed.
    // At factor 0.5 red goes from 0.2 to 0.2 + 0.8 * 0.5 = 0.6.
    const Color fog{1, 1, 0, 1};
    struct Case {
        float factor;
        Color want;
    };
    for (Case c : {Case{0.f, {0.2f, 0.4f, 0.6f, 0.5f}}, Case{1.f, {1, 1, 0, 0.5f}},
                   Case{0.5f, {0.6f, 0.7f, 0.3f, 0.5f}}}) {
        l->fogFactor = c.factor;
        l->UpdateFogColor(fog);
        for (auto& r : l->parallaxes) {
            const Color got = r->GetComponent<SpriteRenderer>()->color;
            EXPECT_NEAR(got.r, c.want.r, 1e-5f) << c.factor;
            EXPECT_NEAR(got.g, c.want.g, 1e-5f) << c.factor;
            EXPECT_NEAR(got.b, c.want.b, 1e-5f) << c.factor;
            EXPECT_FLOAT_EQ(got.a, 0.5f) << c.factor;
        }
    }
}

TEST_F(Parallax, TheGameControllerStartsAndStopsEveryLayer) {
    SceneObject* deep = scene.CreateObject("Background");
    ParallaxCreator* a = Layer(3, 10.f, 1.f, deep);
    ParallaxCreator* b = Layer(3, 10.f, 1.f, scene.CreateObject("Nested", deep));
    // This one lies outside the background and is switched off below: neither may keep the
    // controller from reaching it.
    ParallaxCreator* idle = Layer(3);
    idle->gameObject().SetActive(false);
    auto* gc = scene.CreateObject("GameController")->AddComponent<GameController>();
    gc->SetPlayerStarted(true);
    for (ParallaxCreator* l : {a, b, idle}) EXPECT_TRUE(l->PlayerStarted);
    gc->SetPlayerStarted(false);
    for (ParallaxCreator* l : {a, b, idle}) EXPECT_FALSE(l->PlayerStarted);
}

// The knee is threshold * soft, and the filter holds the threshold, threshold - knee, 2 * knee and
// 0.25 / (knee + 0.00001). For 0.8 and 0.25 the knee is 0.2, which gives 0.8, 0.6, 0.4 and 0.25 /
// 0.20001. The small addend keeps the last term finite when the knee is 0.
TEST(Glow, FilterFollowsThresholdAndKnee) {
    struct Case {
        float threshold, soft;
        Vec4 want;
    };
    for (Case c : {Case{1.f, 0.f, {1.f, 1.f, 0.f, 0.25f / 0.00001f}},
                   Case{2.f, 0.f, {2.f, 2.f, 0.f, 0.25f / 0.00001f}},
                   Case{1.f, 0.5f, {1.f, 0.5f, 1.f, 0.25f / 0.50001f}},
                   Case{0.8f, 0.25f, {0.8f, 0.6f, 0.4f, 0.25f / 0.20001f}}}) {
        Scene scene;
        auto* glow = scene.CreateObject("Camera")->AddComponent<AdditiveBlendingEffect>();
        glow->threshold = c.threshold;
        glow->softThreshold = c.soft;
        glow->tint = {1, 0.5f, 0.25f, 1};
        glow->intensity = 3;
        EXPECT_FALSE(glow->material);
        glow->RenderPass(0, 64, 64);  // no renderer here: only the parameters are set
        ASSERT_TRUE(glow->material);
        const Vec4 f = glow->material->GetVector("_Filter");
        EXPECT_FLOAT_EQ(f.x, c.want.x);
        EXPECT_FLOAT_EQ(f.y, c.want.y);
        EXPECT_FLOAT_EQ(f.z, c.want.z);
        // The tolerance is relative because this term runs from about 0.5 to 25000.
        EXPECT_NEAR(f.w, c.want.w, c.want.w * 1e-5f);
        EXPECT_EQ(glow->material->GetColor("_Tint"), (Color{1, 0.5f, 0.25f, 1}));
        EXPECT_FLOAT_EQ(glow->material->GetFloat("_Intensity"), 3.f);
        EXPECT_EQ(glow->material->shader(), "bloom");
        EXPECT_TRUE(glow->material->additive);
    }
}
