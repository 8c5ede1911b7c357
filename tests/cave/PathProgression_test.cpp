/*
 * Tests how PathProgression hands out object kinds row by row, decides how many objects a segment
 * gets, and draws cave types. Make builds a seeded component from rows and cave weights, and a
 * test then draws from it and watches the row index, the counters and the log line written when a
 * row is used up. A row starts with its density, followed by the weights of the kinds.
 */
#include "cave/PathProgression.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "scoring/ScoreController.h"

using namespace vm;
using Row = PathProgressionParameters::LevelObjectType;
using OT = PathProgression::ObjectType;

namespace {
struct Progression : ::testing::Test {
    Scene scene;
    // Owned by the scene. Make points it at a new component and leaves the earlier one in place.
    PathProgression* p = nullptr;
    void Make(std::vector<Row> rows, PathProgressionParameters::LevelCaveType caves = {1, 1, 1}) {
        // Seeding first makes the draws repeatable, and the parameters must be in place before
        // Initialize, which starts the run from them.
        Random::Seed(42);
        p = scene.CreateObject("progression")->AddComponent<PathProgression>();
        p->parameters.caveType = caves;
        p->parameters.parameters = std::move(rows);
        p->Initialize();
    }
    size_t LogLines(const LogCapture& log) const {
        size_t n = 0;
        for (const auto& l : log.lines()) n += l.find("updated at : ") != std::string::npos;
        return n;
    }
};
}  // namespace

TEST_F(Progression, RowsOfFiveAndEightAdvanceThenTheLastRowRepeats) {
    // Row 0 only asteroids, row 1 only shields: the kind tells which row handed it out.
    Make({{1, 5, 0, 0, 0}, {1, 0, 8, 0, 0}});
    LogCapture log;
    std::vector<size_t> logAt;
    for (int object = 1; object <= 21; ++object) {
        const OT kind = p->GetRandomObject();
        EXPECT_EQ(kind, object <= 5 ? OT::asteroid : OT::shield) << "object " << object;
        // A longer log means that this object was the last of its row, so its number is noted.
        if (LogLines(log) > logAt.size()) logAt.push_back(object);
    }
    // Row 0 ends at object 5 and row 1 at 5 + 8 = 13. As the last row it runs again and ends at
    // 21.
    EXPECT_EQ(logAt, (std::vector<size_t>{5, 13, 21}));
    EXPECT_EQ(p->currentParametersIndex, 1);
}

TEST_F(Progression, LogLineCarriesTheDistanceAndOneRowCycles) {
    Make({{1, 3, 0, 0, 0}});
    LogCapture log;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p->GetRandomObject(), OT::asteroid);
    EXPECT_EQ(LogLines(log), 2u);
    EXPECT_TRUE(log.Contains("updated at : 0"));  // no score keeper here: distance 0
    EXPECT_EQ(p->currentParametersIndex, 0);
    // After two full passes the counter stands at the row's total of 3, not at 0.
    EXPECT_EQ(p->objectCounter, 3);
}

TEST_F(Progression, LogLineGivesTheRunsDistanceFromTheScoreKeeper) {
    Make({{1, 2, 0, 0, 0}});
    // Added after Initialize, so the distance must be looked up later than that.
    auto* score = scene.CreateObject("score")->AddComponent<ScoreController>();
    score->data.distanceTravelled = 1234;
    LogCapture log;
    p->GetRandomObject();
    EXPECT_EQ(LogLines(log), 0u);
    p->GetRandomObject();
    EXPECT_TRUE(log.Contains("updated at : 1234"));
}

TEST_F(Progression, CycleHoldsTheRowsMixAndEqualWeightsFavourAsteroids) {
    Make({{1, 2, 2, 2, 2}});
    std::map<OT, int> counts;
    for (int i = 0; i < 8; ++i) ++counts[p->GetRandomObject()];
    // Units are added asteroid, meteor, missileBase, shield: with equal weights the
    // asteroid fills the background and later units may overwrite earlier ones.
    EXPECT_EQ(p->randomObjectTypes.units.front().type, OT::asteroid);
    // The other three kinds make at most 2 + 2 + 2 = 6 placements in a cycle of 8, which leaves at
    // least 2 asteroids.
    EXPECT_GE(counts[OT::asteroid], 2);
    EXPECT_EQ(counts[OT::shield], 2);  // added last, never overwritten
}

TEST_F(Progression, InitializeStartsEveryRunAtRowZero) {
    Make({{1, 1, 0, 0, 0}, {1, 0, 1, 0, 0}});
    // Row 0 holds a single object, so one draw is enough to move on to row 1.
    p->GetRandomObject();
    p->IncrementSegmentCounter();
    ASSERT_EQ(p->currentParametersIndex, 1);
    p->Initialize();
    EXPECT_EQ(p->currentParametersIndex, 0);
    EXPECT_EQ(p->GetSegmentCount(), 0);
    EXPECT_EQ(p->GetRandomObject(), OT::asteroid);
}

TEST_F(Progression, GetObjectNumbersByCaveTypeAndDensity) {
    struct Case {
        float density;
        CaveType type;
        int lo, hi;  // expected count of objects over 1000 segments
    };
    // A normal cave halves the density, so about 500 of 1000 segments get an object, and density
    // 0.4 in a none cave gives about 400. A narrow cave gets none even at density 1.
    const std::vector<Case> cases = {
        {1.f, CaveType::none, 999, 1000}, {1.f, CaveType::normal, 440, 560},
        {1.f, CaveType::narrow, 0, 0},    {0.f, CaveType::none, 0, 0},
        {0.f, CaveType::normal, 0, 0},    {0.4f, CaveType::none, 340, 460},
    };
    for (const auto& c : cases) {
        Make({{c.density, 1, 0, 0, 0}});
        int total = 0;
        for (int i = 0; i < 1000; ++i) total += p->GetObjectNumbers(c.type);
        EXPECT_GE(total, c.lo) << c.density << " " << static_cast<int>(c.type);
        EXPECT_LE(total, c.hi) << c.density << " " << static_cast<int>(c.type);
        // Removed because the next case makes another progression in the same scene.
        scene.DestroyImmediate(&p->gameObject());
    }
}

TEST_F(Progression, CaveTypeCycleWithoutNarrow) {
    Make({{1, 1, 0, 0, 0}}, {1, 1, 0});
    // Twenty cycles of two also cover the return to the start of the sequence.
    for (int cycle = 0; cycle < 20; ++cycle) {
        const CaveType a = p->GetRandomCaveType();
        const CaveType b = p->GetRandomCaveType();
        EXPECT_NE(a, CaveType::narrow);
        EXPECT_NE(b, CaveType::narrow);
        EXPECT_NE(a, b);  // one none and one normal per cycle of two
    }
}

