// World <-> screen conversion and the choice of the main camera, all without a window.
#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace vm {
namespace {

class CameraMath : public ::testing::Test {
  protected:
    void TearDown() override {
        Screen::width = 1280;
        Screen::height = 720;
    }
    Camera* MakeCamera(Vec3 at, float size, const char* tag = "MainCamera") {
        SceneObject* o = scene_.CreateObject("Camera");
        o->SetTag(tag);
        o->transform().SetPosition(at);
        auto* c = o->AddComponent<Camera>();
        c->orthographicSize = size;
        return c;
    }
    Scene scene_;
};

TEST_F(CameraMath, WorldToScreenMatchesHandComputedPixelsAtEachAspect) {
    struct Case {
        int w, h;
        Vec3 world;
        Vec3 pixel;
    };
    // Camera at (10, 2, -50), size 5: the view is 10 units tall and 10 * aspect wide.
    const Case cases[] = {
        {1280, 720, {10, 2, 0}, {640, 360, 50}},                      // the centre
        {1280, 720, {10 + 5 * 16.f / 9.f, 7, 0}, {1280, 720, 50}},    // top-right corner
        {1280, 720, {10 - 5 * 8.f / 9.f, -0.5f, 0}, {320, 180, 50}},  // a quarter in
        {800, 600, {10 + 5 * 4.f / 3.f, 2, 0}, {800, 300, 50}},       // 4:3, right edge
        {800, 600, {11, 3, 0}, {460, 360, 50}},  // 1 unit = 60 px at 4:3 as well
        {640, 1280, {10, -3, 2}, {320, 0, 52}},  // portrait: bottom edge; depth follows z
    };
    Camera* cam = MakeCamera({10, 2, -50}, 5);
    for (const Case& c : cases) {
        Screen::width = c.w;
        Screen::height = c.h;
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " world " << c.world.x << "," << c.world.y);
        const Vec3 p = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(p.x, c.pixel.x, 1e-3);
        EXPECT_NEAR(p.y, c.pixel.y, 1e-3);
        EXPECT_NEAR(p.z, c.pixel.z, 1e-4);
        // And back: the same x, y at z = 0.
        const Vec3 back = cam->ScreenToWorldPoint(p);
        EXPECT_NEAR(back.x, c.world.x, 1e-4);
        EXPECT_NEAR(back.y, c.world.y, 1e-4);
        EXPECT_EQ(back.z, 0.f);
        const Vec3 vp = cam->WorldToViewportPoint(c.world);
        EXPECT_NEAR(vp.x, c.pixel.x / c.w, 1e-5);
        EXPECT_NEAR(vp.y, c.pixel.y / c.h, 1e-5);
    }
    EXPECT_NEAR(cam->visibleWidth(), 10 * 640.f / 1280.f, 1e-5);
}

TEST_F(CameraMath, MainIsTheTaggedCameraElseTheFirstLiveOne) {
    Camera* first = MakeCamera({}, 5, "Untagged");
    EXPECT_EQ(Camera::main(), first);
    Camera* tagged = MakeCamera({}, 5, "MainCamera");
    EXPECT_EQ(Camera::main(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), first);
    tagged->SetEnabled(true);
    scene_.DestroyImmediate(&tagged->gameObject());
    EXPECT_EQ(Camera::main(), first);
    scene_.DestroyImmediate(&first->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace vm
