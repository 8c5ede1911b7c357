// The hazards and pickups in the whole game, headless, flown by the built-in pilot.
#include <gtest/gtest.h>

#include <algorithm>

#include "cave/PathCreator.h"
#include "objects/IndicatorScript.h"
#include "objects/MeteorScript.h"
#include "objects/MissileScript.h"
#include "platform/core/Log.h"
#include "run/GameController.h"
#include "support/GameHarness.h"

namespace vm::test {
namespace {

template <typename T>
int CountLive(Scene& scene) {
    int n = 0;
    for (SceneObject* r : scene.roots()) {
        std::vector<T*> found;
        r->GetComponentsInChildren<T>(found, false);
        n += static_cast<int>(found.size());
    }
    return n;
}

TEST(ObjectsInGameTest, LaunchRecordsEachMissileWithItsIndicator) {
    LogCapture quiet;
    HarnessOptions o;
    o.seed = 3;
    o.pilot = "auto";
    GameHarness h(o);
    PathCreator* path = PathCreator::Instance.Get();
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(h.RunUntil([&] { return path->missilesLaunched > 0; }, 60 * 60 * 5));
    const auto& list = path->missileObjects;
    ASSERT_EQ(list.size(), static_cast<size_t>(2 * path->missilesLaunched));
    for (size_t i = 0; i < list.size(); i += 2) {
        auto* m = list[i]->GetComponent<MissileScript>();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->target.Get(), h.rocketObject());
        // The shipped tuning: missiles at 1.3 times the speed of the first rocket (24),
        // which a new player flies.
        EXPECT_FLOAT_EQ(m->speed, 1.3f * 24.f);
        EXPECT_TRUE(m->subscribed());
        auto* ind = list[i + 1]->GetComponent<IndicatorScript>();
        ASSERT_NE(ind, nullptr);
        EXPECT_EQ(ind->target.Get(), &m->gameObject());
        EXPECT_EQ(list[i + 1]->transform().parent(), &path->indicatorLayer->transform());
    }
}

TEST(ObjectsInGameTest, TransientObjectsGoAwayAndTheSceneStaysBounded) {
    LogCapture quiet;
    HarnessOptions o;
    o.seed = 5;
    o.pilot = "auto";
    GameHarness h(o);
    size_t firstHalfPeak = 0, secondHalfPeak = 0;
    int meteorsSeen = 0;
    const int frames = 60 * 60 * 4;  // four minutes of game time, several runs
    for (int f = 0; f < frames; ++f) {
        h.Frames(1);
        const size_t n = h.scene().objectCount();
        (f < frames / 2 ? firstHalfPeak : secondHalfPeak) =
            std::max(f < frames / 2 ? firstHalfPeak : secondHalfPeak, n);
        if (f % 30 == 0) meteorsSeen = std::max(meteorsSeen, CountLive<MeteorScript>(h.scene()));
    }
    // Pools never grow: what the second half adds over the first is transient (meteors,
    // indicators, effects), not a leak.
    EXPECT_LE(secondHalfPeak, firstHalfPeak + 40);
    // A meteor lives 10 s at most and a series has two, so only a few fly at once.
    EXPECT_LE(meteorsSeen, 8);
    const int indicators = CountLive<IndicatorScript>(h.scene());
    const int missiles = CountLive<MissileScript>(h.scene());
    EXPECT_LE(indicators, missiles + CountLive<MeteorScript>(h.scene()));
}

}  // namespace
}  // namespace vm::test
