// The follow camera: damping toward its target, jumps, lens size and the noise channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace vm {
namespace {

// Puts a Camera and a FollowCamera on one object at z = -50, with the target at the origin, then
// steps the scene at a fixed 1/60 s and checks where that object ends up. Damping and shake both
// show in the one transform that Pos() reads, so the shake tests leave the target still and the
// follow tests leave the noise gains alone.
class FollowCam : public ::testing::Test {
  protected:
    void SetUp() override {
        SceneObject* o = scene_.CreateObject("Rig");
        o->transform().SetPosition({0, 0, -50});
        camera_ = o->AddComponent<Camera>();
        rig_ = o->AddComponent<FollowCamera>();
        // With no offset the rest position is the target's own x, y, so the tests can expect plain
        // 0, 0.
        rig_->followOffset = {0, 0, 0};
        target_ = scene_.CreateObject("Target");
        rig_->SetFollow(target_);
    }
    Vec3 Pos() const { return rig_->transform().position(); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) scene_.Frame(1.f / 60.f);
    }
    Scene scene_;
    Camera* camera_ = nullptr;
    FollowCamera* rig_ = nullptr;
    SceneObject* target_ = nullptr;
};

TEST_F(FollowCam, RestingGainsLeaveTheViewExactlyStill) {
    rig_->amplitudeGain = 1;
    // A non-zero amplitude alone must not displace the view; the comparison is exact, so even a
    // tiny drift over the 300 frames fails.
    rig_->frequencyGain = 0;
    for (int i = 0; i < 300; ++i) {
        scene_.Frame(1.f / 60.f);
        ASSERT_EQ(Pos(), (Vec3{0, 0, -50})) << "frame " << i;
    }
    EXPECT_EQ(rig_->noiseOffset(), Vec3{});
}

TEST_F(FollowCam, AShakeMovesWithinItsAmplitudeAndSettlesBackToRest) {
    rig_->amplitudeGain = 3;
    rig_->frequencyGain = 1;
    const float bound = 3 * rig_->noiseAmplitude;
    float maxMove = 0;
    // Starts from the rest position, so a jump on the very first shaking frame counts towards
    // maxStep too.
    Vec3 previous = Pos();
    float maxStep = 0;
    for (int i = 0; i < 120; ++i) {
        scene_.Frame(1.f / 60.f);
        const Vec3 p = Pos();
        ASSERT_LE(std::fabs(p.x), bound);
        ASSERT_LE(std::fabs(p.y), bound);
        EXPECT_EQ(p.z, -50.f);
        maxMove = std::max({maxMove, std::fabs(p.x), std::fabs(p.y)});
        maxStep = std::max(maxStep, Vec3::Distance(p, previous));
        previous = p;
    }
    EXPECT_GT(maxMove, 0.05f);         // it does shake
    EXPECT_LT(maxStep, bound * 0.5f);  // smoothly, not jumping across its range
    rig_->amplitudeGain = 1;
    rig_->frequencyGain = 0;
    // The offset gets 90 frames, 1.5 s, to fade out, hence a tolerance here and not an exact
    // match.
    Run(90);
    EXPECT_NEAR(Pos().x, 0, 1e-3);
    EXPECT_NEAR(Pos().y, 0, 1e-3);
    // A later shake starts from the undisturbed view.
    Run(60);
    rig_->amplitudeGain = 3;
    rig_->frequencyGain = 1;
    scene_.Frame(1.f / 60.f);
    // One frame in, the view may have moved at most a fifth of the bound; noise resuming at full
    // strength could exceed that.
    EXPECT_LT(Vec3::Distance(Pos(), {0, 0, -50}), bound * 0.2f);
}

TEST_F(FollowCam, FollowsWithDampingKeepsItsDepthAndWritesTheLensSize) {
    rig_->orthographicSize = 17;
    rig_->followOffset = {1, 0, -50};
    target_->transform().SetPosition({10, -4, 0});
    scene_.Frame(1.f / 60.f);
    const Vec3 first = Pos();
    EXPECT_GT(first.x, 0);
    // The goal is 10 + 1 = 11, so one damped frame must land strictly between 0 and 11.
    EXPECT_LT(first.x, 11);
    EXPECT_LT(first.y, 0);
    EXPECT_EQ(first.z, -50);  // its own depth, not target + offset
    EXPECT_EQ(camera_->orthographicSize, 17);
    Run(120);
    EXPECT_NEAR(Pos().x, 11, 1e-3);
    EXPECT_NEAR(Pos().y, -4, 1e-3);
}

TEST_F(FollowCam, WarpJumpsAtOnceAndADisabledRigStaysPut) {
    target_->transform().SetPosition({100, 20, 0});
    // The target already stands at the warp point, so the next frame has no gap left to close.
    rig_->Warp({100, 20, 0});
    EXPECT_EQ(Pos(), (Vec3{100, 20, -50}));
    scene_.Frame(1.f / 60.f);
    EXPECT_EQ(Pos(), (Vec3{100, 20, -50}));
    rig_->SetEnabled(false);
    target_->transform().SetPosition({0, 0, 0});
    Run(30);
    EXPECT_EQ(Pos(), (Vec3{100, 20, -50}));
    // No target: the rig holds its place.
    rig_->SetEnabled(true);
    // Cleared before another frame runs; otherwise the enabled rig would set off towards the
    // target at the origin.
    rig_->SetFollow(nullptr);
    Run(30);
    EXPECT_EQ(Pos(), (Vec3{100, 20, -50}));
    EXPECT_EQ(rig_->follow(), nullptr);
}

TEST(FollowCamRig, ARigOnItsOwnObjectSteersTheMainCamera) {
    Scene scene;
    SceneObject* camObj = scene.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->transform().SetPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    auto* rig = scene.CreateObject("Rig")->AddComponent<FollowCamera>();
    rig->orthographicSize = 12;
    rig->Warp({5, 6, 0});
    scene.Frame(1.f / 60.f);
    // The warp supplies x and y, while z stays at the camera's own -10.
    EXPECT_EQ(camObj->transform().position(), (Vec3{5, 6, -10}));
    EXPECT_EQ(cam->orthographicSize, 12);
}

}  // namespace
}  // namespace vm
