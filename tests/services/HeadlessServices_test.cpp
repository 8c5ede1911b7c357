// The game played headless by the pilot with the local services offline, slow or without
// videos: it keeps playing (no screen waits forever) and the report lists the alerts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TempDir.h"

namespace vm::test {
namespace {

nlohmann::json Play(const std::string& mode, const TempDir& dir) {
    const std::string report = dir.File("report.json");
    const std::string cmd = std::string(VELMORA_BINARY_DIR "/src/velmora") +
                            " --headless --pilot auto --seed 5 --frames 45000 --services " + mode +
                            " --data-dir '" + dir.File("data") + "' --report '" + report +
                            "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(report);
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(HeadlessServices, EveryModePlaysOnAndReportsItsAlerts) {
    struct Case {
        std::string mode;
        std::string alert;  // what a revive by video ends with; empty: it revives
    };
    for (const Case& c : {Case{"offline", "Unable to Connect"}, Case{"noads", "Ad Failed to Load"},
                          Case{"slow", ""}, Case{"default", ""}}) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        const nlohmann::json r = Play(c.mode, dir);
        ASSERT_TRUE(r.is_object());
        // Several runs, each one ended: nothing stopped the loop.
        ASSERT_GE(r["runs"].size(), 4u);
        for (size_t i = 0; i + 1 < r["runs"].size(); ++i)
            EXPECT_FALSE(r["runs"][i]["hit"].is_null());
        ASSERT_TRUE(r.contains("alerts"));
        int revived = 0, matching = 0;
        for (const auto& run : r["runs"]) revived += run["revived"].get<bool>();
        for (const auto& a : r["alerts"]) {
            EXPECT_EQ(a["text"], c.alert);
            ++matching;
        }
        if (c.alert.empty()) {
            EXPECT_GT(revived, 0);  // the pilot watched videos to the end
        } else {
            EXPECT_GT(matching, 0);
        }
        const auto& s = r["services"];
        ASSERT_TRUE(s.is_object());
        EXPECT_EQ(s["mode"], c.mode);
        const bool online = c.mode != "offline";
        EXPECT_EQ(s["signedIn"], online);
        EXPECT_EQ(s["cloudReads"], online ? 1 : 0);  // once, after the start-up sign-in
        if (online) {
            // Every run's end wrote the cloud copy; the last may still be on its way.
            EXPECT_GE(s["cloudWrites"].get<int>(), int(r["runs"].size()) - 1);
            EXPECT_GE(s["cloudSaved"].get<int>(), s["cloudWrites"].get<int>() - 1);
        } else {
            EXPECT_EQ(s["cloudWrites"], 0);
        }
        EXPECT_EQ(s["rewardsEarned"].get<int>() > 0, c.alert.empty());
    }
}

}  // namespace
}  // namespace vm::test
