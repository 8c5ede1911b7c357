// The headless backend runs the render test scene: no window, no GL, the looks still
// simulate (particles emit, trails grow, the follow camera moves).
#include <gtest/gtest.h>

#include "RenderTestScene.h"
#include "platform/app/App.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderSystem.h"

namespace vm {
namespace {

// Runs the shared render scene for 60 headless frames and checks that its simulation advances
// although no render system exists. The setup callback builds the scene, then adds a follow
// target, a mover for the trail and a probe. The probe copies values into locals of the test every
// frame, so the checks after the run see the last frame's state.
TEST(HeadlessRender, TheTestSceneRunsWithNoDisplay) {
    AppOptions options;
    options.headless = true;
    options.frames = 60;
    int particles = 0;
    size_t trailPoints = 0;
    Vec3 camera;
    bool sawRenderSystem = false;
    // Starts at 1 so that the final 0 can only come from the probe having run.
    unsigned textureName = 1;
    rendertest::Objects o;
    struct Probe : Component {
        rendertest::Objects* o;
        int* particles;
        size_t* trailPoints;
        Vec3* camera;
        bool* sawRenderSystem;
        unsigned* textureName;
        // Counts and position are overwritten each frame, but sawRenderSystem is sticky: one
        // sighting in any frame fails the test.
        void LateUpdate() override {
            *particles = o->particles->particleCount();
            *trailPoints = o->trail->points().size();
            *camera = o->camera->transform().position();
            *sawRenderSystem = *sawRenderSystem || RenderSystem::Current() != nullptr;
            *textureName = o->tinted->sprite.texture->glId();
        }
    };
    const int status = RunHeadless(options, [&](Scene& scene) {
        o = rendertest::BuildRenderTestScene(scene);
        auto* rig = o.camera->gameObject().AddComponent<FollowCamera>();
        rig->followOffset = {0, 0, 0};
        SceneObject* target = scene.CreateObject("Target");
        target->transform().SetPosition({4, 0, 0});
        rig->SetFollow(target);
        // Move the trail's object so it lays points.
        struct Mover : Component {
            // At 0.05 a frame, 60 frames carry the trail about 3 units.
            void Update() override { transform().Translate({0.05f, 0, 0}); }
        };
        o.trail->gameObject().AddComponent<Mover>();
        auto* probe = scene.CreateObject("Probe")->AddComponent<Probe>();
        probe->o = &o;
        probe->particles = &particles;
        probe->trailPoints = &trailPoints;
        probe->camera = &camera;
        probe->sawRenderSystem = &sawRenderSystem;
        probe->textureName = &textureName;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(sawRenderSystem);
    EXPECT_EQ(textureName, 0u);
    EXPECT_NEAR(particles, 50, 3);  // 100 a second for 0.5 s lifetimes
    EXPECT_GT(trailPoints, 3u);
    EXPECT_NEAR(camera.x, 4, 0.05);
    EXPECT_EQ(camera.z, -10);
}

}  // namespace
}  // namespace vm
