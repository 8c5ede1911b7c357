#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "objects/IndicatorScript.h"
#include "objects/MeteorScript.h"
#include "platform/core/SceneObject.h"
#include "support/GameHarness.h"

using namespace vm;

namespace {
size_t CountLive(Scene& scene, auto pred) {
    size_t n = 0;
    std::vector<SceneObject*> stack(scene.roots().begin(), scene.roots().end());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (pred(*o)) ++n;
        for (Transform* c : o->transform().children()) stack.push_back(&c->gameObject());
    }
    return n;
}
}  // namespace

// Twenty minutes of play with the pilot, run after run: what is created by design
// (meteors, indicators, effects, labels) goes away again and the pools never grow, so the
// number of live objects stays where the first minutes put it.
TEST(Soak, LiveObjectsStayBoundedOverTwentyMinutes) {
    test::HarnessOptions o;
    o.seed = 9;
    o.pilot = "auto";
    test::GameHarness h(o);
    size_t earlyPeak = 0, latePeak = 0;
    const int minute = 60 * 60;
    for (int m = 0; m < 20; ++m) {
        for (int f = 0; f < minute; f += 30) {
            h.Frames(30);
            size_t n = h.scene().objectCount();
            (m < 5 ? earlyPeak : latePeak) = std::max(m < 5 ? earlyPeak : latePeak, n);
        }
    }
    EXPECT_GT(earlyPeak, 100u);
    EXPECT_LE(latePeak, earlyPeak + 40) << "early peak " << earlyPeak;

    size_t meteors = CountLive(h.scene(), [](SceneObject& s) {
        return s.GetComponent<MeteorScript>() != nullptr;
    });
    size_t indicators = CountLive(h.scene(), [](SceneObject& s) {
        return s.GetComponent<IndicatorScript>() != nullptr;
    });
    EXPECT_LE(meteors, 8u);
    EXPECT_LE(indicators, 12u);
}
