#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "menus/UIController.h"
#include "platform/app/Report.h"
#include "platform/storage/Storage.h"
#include "support/GameHarness.h"

namespace vm::test {
namespace {

// Plays `runs` unsteered runs to their end (the menu pilot replays after each).
void PlayRuns(GameHarness& h, int runs) {
    for (int i = 0; i < runs; ++i) {
        // Each run starts a little after the last crash.
        ASSERT_TRUE(h.RunUntil([&] { return h.rocket() != nullptr; }, 60 * 10)) << "run " << i;
        ASSERT_TRUE(h.RunUntilDeath(60 * 120)) << "run " << i;
    }
    h.Frames(2);  // the last death decision closes the run
}

// A long session without --report keeps no record of its runs; with one, each run is
// recorded once, in the report itself.
TEST(ReportRecorder, RunsAreKeptOnlyForAReportAndOnlyOnce) {
    for (bool report : {false, true}) {
        SCOPED_TRACE(report ? "with a report" : "without a report");
        HarnessOptions o;
        o.seed = 4;
        o.pilot = "menus";
        if (report) o.app.reportPath = "report.json";
        GameHarness h(o);
        PlayRuns(h, 4);
        const nlohmann::json& data = Report::data();
        if (!report) {
            EXPECT_FALSE(data.contains("runs")) << data.dump();
            continue;
        }
        ASSERT_TRUE(data.contains("runs"));
        ASSERT_EQ(data["runs"].size(), 4u);
        for (const auto& r : data["runs"]) {
            EXPECT_TRUE(r["hit"].is_string()) << r.dump();
            EXPECT_TRUE(r.contains("finalScore")) << r.dump();
        }
    }
}

// In the real game a run's end (the wallet, then the career record) is one write of the
// save file.
TEST(ReportRecorder, RealRunEndIsOneWriteOfTheSave) {
    HarnessOptions o;
    o.seed = 3;
    o.pilot = "menus";
    GameHarness h(o);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(h.RunUntil([&] { return h.rocket() != nullptr; }, 60 * 10));
        const long before = Storage::writesDone;
        const int finals = UIController::Instance->finalScores;
        ASSERT_TRUE(h.RunUntilDeath(60 * 120));
        h.Frames(2);
        ASSERT_EQ(UIController::Instance->finalScores, finals + 1);
        EXPECT_EQ(Storage::writesDone - before, 1);
    }
}

}  // namespace
}  // namespace vm::test
