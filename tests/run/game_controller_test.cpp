// The game controller on the real game scene (headless, seeded).
#include <gtest/gtest.h>

#include <cmath>

#include "atmosphere/SoundManager.h"
#include "atmosphere/ThemeController.h"
#include "cave/PathCreator.h"
#include "menus/UIController.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "scoring/ScoreController.h"
#include "support/GameHarness.h"

namespace vm {
namespace {

using test::GameHarness;
using test::HarnessOptions;

// A game with a run under way.
class Game : public ::testing::Test {
  protected:
    void SetUp() override {
        h_ = std::make_unique<GameHarness>(HarnessOptions{});
        h_->Frames(2);
        ASSERT_NE(h_->rocket(), nullptr);
    }
    GameController& gc() { return *GameController::Instance; }
    UIController& ui() { return *UIController::Instance; }
    // The rocket dies having flown `distance` (as the score keeper counts it).
    void DieAt(float distance) {
        PlayerMovement* pm = h_->rocket();
        ASSERT_NE(pm, nullptr);
        ScoreController::Instance->DistanceUpdate(distance);
        pm->DestroyPlayer();
        h_->Frames(1);
    }
    std::unique_ptr<GameHarness> h_;
};

TEST_F(Game, DeathDecisionOffersARevivalOnlyPastOneThousand) {
    struct Case {
        float distance;
        int offers, finals;
    } cases[] = {{1000.f, 0, 1}, {1000.9f, 0, 1}, {1001.f, 1, 0}, {5.f, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        gc().Restart();
        h_->Frames(2);
        const int offers = ui().reviveOffers, finals = ui().finalScores;
        DieAt(c.distance);
        EXPECT_EQ(ui().reviveOffers - offers, c.offers);
        EXPECT_EQ(ui().finalScores - finals, c.finals);
        EXPECT_FALSE(gc().virtualCamera->enabled());  // the view stays where it was
        EXPECT_FALSE(gc().player);
    }
}

TEST_F(Game, OneRevivePerRunAndRestartAllowsTheNextOne) {
    DieAt(1500.f);
    ASSERT_EQ(ui().reviveOffers, 1);
    const Vec3 expected = PathCreator::Instance->GetRevivalPosition();
    gc().RevivePlayer();
    // Created in the middle of the cave ahead, where the cave builder says.
    ASSERT_TRUE(gc().player);
    EXPECT_EQ(gc().player->transform().position(), expected);
    h_->Frames(1);
    EXPECT_TRUE(gc().ifRevived);
    PlayerMovement* revived = h_->rocket();
    ASSERT_NE(revived, nullptr);
    EXPECT_TRUE(revived->ifShieldIsActive);
    EXPECT_TRUE(gc().virtualCamera->enabled());

    DieAt(9000.f);  // far past 1000, yet no second offer
    EXPECT_EQ(ui().reviveOffers, 1);
    EXPECT_EQ(ui().finalScores, 1);

    gc().Restart();
    h_->Frames(2);
    EXPECT_FALSE(gc().ifRevived);
    DieAt(1001.f);
    EXPECT_EQ(ui().reviveOffers, 2);
}

// The death's sounds, the revive's music and its stopping of a shake still under way, and
// a new run's time scale and start-up steps.
TEST_F(Game, DeathReviveAndRestartRunTheirSideSteps) {
    SoundManager& sound = *SoundManager::Instance;
    AudioSource& engine = *sound.rocketEngine;
    AudioSource& destroyed = *sound.rocketDestroyed;
    FollowCamera& cam = *gc().virtualCamera;
    ASSERT_TRUE(engine.isPlaying());
    ASSERT_FALSE(destroyed.isPlaying());
    DieAt(1500.f);  // the death explosion's shake is 1/60 s into its 0.2 s
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_TRUE(destroyed.isPlaying());
    ASSERT_FLOAT_EQ(cam.amplitudeGain, 3.f);

    sound.inGameMusic->Stop();
    gc().RevivePlayer();
    EXPECT_TRUE(sound.inGameMusic->isPlaying());
    EXPECT_TRUE(engine.isPlaying());
    h_->Frames(15);  // past 0.2 s: the stopped shake never writes its resting values
    EXPECT_FLOAT_EQ(cam.amplitudeGain, 3.f);
    EXPECT_FLOAT_EQ(cam.frequencyGain, 1.f);

    // A new run runs the sound's start-up step again: the rain loop plays once more.
    const int themeStarts = ThemeController::Instance->startUps;
    sound.rainSound->Stop();
    Time::timeScale = 0.01f;
    gc().Restart();
    EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
    EXPECT_EQ(ThemeController::Instance->startUps, themeStarts + 1);
    EXPECT_TRUE(sound.rainSound->isPlaying());
    EXPECT_FALSE(gc().ifRevived);
}

TEST_F(Game, RestartGivesAFreshRocketAtTheOriginAndDetachesTheOldOne) {
    h_->Frames(60);
    PlayerMovement* old = h_->rocket();
    ASSERT_GT(old->transform().position().x, 5.f);
    Ref<PlayerMovement> oldRef = old;
    gc().Restart();
    EXPECT_FALSE(old->OnNearDeath.HasListeners());  // its last zone exits count for nobody
    h_->Frames(1);
    EXPECT_FALSE(oldRef);
    ASSERT_NE(h_->rocket(), nullptr);
    EXPECT_LT(h_->RocketX(), 1.f);
    EXPECT_EQ(ScoreController::Instance->data.distanceTravelled, 0);
    // The follow target sits 70 % at the rocket, 30 % at the cave's middle, at z = -50.
    const Vec3 t = gc().cameraFollowTarget->transform().position();
    EXPECT_FLOAT_EQ(t.z, -50.f);
    EXPECT_NEAR(t.x, h_->RocketX(), 0.5f);
}

TEST_F(Game, DistanceFollowsTheRocketAndFreezesAtDeath) {
    h_->Frames(120);
    const int d = ScoreController::Instance->data.distanceTravelled;
    EXPECT_EQ(d, static_cast<int>(h_->RocketX()));
    EXPECT_GT(d, 30);
    h_->rocket()->DestroyPlayer();
    h_->Frames(60);
    EXPECT_EQ(ScoreController::Instance->data.distanceTravelled, d);
}

TEST_F(Game, TwoShakesApartTheFirstEndRestsTheNoiseWhileTheSecondRuns) {
    FollowCamera& cam = *gc().virtualCamera;
    gc().MissileExplosion({10, 10, 0});
    EXPECT_FLOAT_EQ(cam.amplitudeGain, 3.f);
    EXPECT_FLOAT_EQ(cam.frequencyGain, 1.f);
    h_->Frames(6);  // 0.1 s
    gc().ObstacleExplosion({12, 10, 0});
    h_->Frames(7);  // past the first shake's 0.2 s, within the second's
    EXPECT_FLOAT_EQ(cam.amplitudeGain, 1.f);
    EXPECT_FLOAT_EQ(cam.frequencyGain, 0.f);
    gc().MinesExplosion({12, 10, 0});
    h_->Frames(13);
    EXPECT_FLOAT_EQ(cam.amplitudeGain, 1.f);
    EXPECT_FLOAT_EQ(cam.frequencyGain, 0.f);
}

TEST_F(Game, EffectsLiveForTheirTimeAndTheAuraEffectRidesWithTheRocket) {
    const size_t before = h_->scene().objectCount();
    gc().AuraCollected({0, 0, 0});
    SceneObject* fx = h_->rocketObject()->FindDeep("auraCollected(Clone)");
    ASSERT_NE(fx, nullptr);
    Ref<SceneObject> aura = fx;
    gc().MissileExplosion({50, 0, 0});
    Ref<SceneObject> blast = h_->scene().Find("missileExplosion(Clone)");
    ASSERT_TRUE(blast);
    h_->Frames(62);
    EXPECT_FALSE(aura);
    EXPECT_TRUE(blast);
    h_->Frames(60);
    EXPECT_FALSE(blast);
    EXPECT_LE(h_->scene().objectCount(), before + 5);
}

// A rocket that outlives its controller dies without reaching it.
TEST_F(Game, ARocketThatOutlivesTheControllerDiesQuietly) {
    Ref<PlayerMovement> rocket = h_->rocket();
    h_->scene().DestroyImmediate(&gc().gameObject());
    ASSERT_FALSE(GameController::Instance);
    ASSERT_TRUE(rocket);
    const int offers = ui().reviveOffers, finals = ui().finalScores;
    ScoreController::Instance->DistanceUpdate(1500.f);
    rocket->DestroyPlayer();
    EXPECT_EQ(ui().reviveOffers, offers);
    EXPECT_EQ(ui().finalScores, finals);
    h_->Frames(1);
    EXPECT_FALSE(rocket);
}

TEST_F(Game, ClearPlayerRemovesTheRocketAndIsHarmlessWithoutOne) {
    gc().ClearPlayer();
    h_->Frames(1);
    EXPECT_FALSE(gc().player);
    gc().ClearPlayer();
    h_->Frames(1);
    EXPECT_FALSE(gc().player);
}

// Framing: maxSize at 4:3 and narrower, minSize at 13:6 and wider, linear in between.
TEST(CameraFraming, OrthographicSizeByAspect) {
    struct Case {
        int w, h;
        float t;
    } cases[] = {{1200, 1000, 0.f},
                 {1280, 720, (16.f / 9.f - 4.f / 3.f) / (13.f / 6.f - 4.f / 3.f)},
                 {2400, 1000, 1.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        LogCapture log;
        HarnessOptions o;
        o.startGame = false;
        o.screenWidth = c.w;
        o.screenHeight = c.h;
        GameHarness h(o);
        GameController& gc = *GameController::Instance;
        const float size = gc.maxSize + (gc.minSize - gc.maxSize) * c.t;
        EXPECT_NEAR(gc.virtualCamera->orthographicSize, size, 1e-4f);
        EXPECT_NEAR(gc.OrthographicSizeFor(float(c.w) / float(c.h)), size, 1e-4f);
        const float scale = size / 20.f * (float(c.w) / float(c.h));
        EXPECT_NEAR(gc.backGroundObject->transform().localScale().x, scale, 1e-4f);
        EXPECT_TRUE(log.Contains("The interpolant is "));
        EXPECT_TRUE(log.Contains("the ortho size is "));
    }
    LogCapture log;
    HarnessOptions o;
    o.startGame = false;
    GameHarness h(o);
    EXPECT_TRUE(log.Contains("The interpolant is 0.5333333"));
}

}  // namespace
}  // namespace vm
