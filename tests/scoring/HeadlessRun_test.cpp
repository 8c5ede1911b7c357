#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Time.h"
#include "scoring/InGameUIController.h"
#include "scoring/ScoreController.h"
#include "support/GameHarness.h"

namespace vm::test {
namespace {

// The save as the velmora-save tool prints it.
nlohmann::json DumpSave(const std::string& file) {
    const std::string cmd =
        std::string(VELMORA_BINARY_DIR "/tools/velmora-save dump '") + file + "'";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << cmd;
    }
    return nlohmann::json::parse(out, nullptr, false);
}

TEST(HeadlessRun, AfterARunTheSaveHoldsItsAurasAndOneMoreGame) {
    HarnessOptions options;
    options.seed = 3;
    options.pilot = "auto";
    GameHarness h(options);
    h.Frames(2);
    auto* score = ScoreController::Instance.Get();
    ASSERT_NE(score, nullptr);
    const std::string save = h.dataDir().File("gamedata.dat");
    nlohmann::json before = {{"shopData", {{"totalAura", 0}}},
                             {"progressData",
                              {{"gamesPlayed", 0},
                               {"totalDistance", 0},
                               {"missileDodged", 0},
                               {"auraCollected", 0},
                               {"rockSmashed", 0},
                               {"nearDeath", 0}}}};
    if (std::filesystem::exists(save)) before = DumpSave(save);

    ASSERT_TRUE(h.RunUntilDeath(60 * 240)) << "the pilot flew four minutes without a crash";
    // The death decision closes the run; after a run of more than 1000 m the revive offer
    // comes first, and the pilot may watch a video and fly on to a second crash.
    ASSERT_TRUE(h.RunUntil([&] { return std::filesystem::exists(save); }, 60 * 300));
    h.Frames(2);
    const PerGameData run = score->record();
    EXPECT_GT(run.distanceTravelled, 0);

    ASSERT_TRUE(std::filesystem::exists(save));
    const auto after = DumpSave(save);
    ASSERT_FALSE(after.is_discarded());
    auto delta = [&](const char* part, const char* field) {
        return after[part][field].get<int>() - before[part][field].get<int>();
    };
    EXPECT_EQ(delta("progressData", "gamesPlayed"), 1);
    EXPECT_EQ(delta("shopData", "totalAura"), run.auraCollected);
    EXPECT_EQ(delta("progressData", "auraCollected"), run.auraCollected);
    EXPECT_EQ(after["progressData"]["bestScore"].get<int>(), run.finalScore);
    // The saved run adds up to the final score. (The live record may have moved on a little
    // since: the wreck's last metre and pass events of the death frame arrive after the close.)
    EXPECT_EQ(run.finalScore, delta("progressData", "totalDistance") +
                                  50 * delta("progressData", "missileDodged") +
                                  10 * delta("progressData", "auraCollected") +
                                  20 * delta("progressData", "rockSmashed") +
                                  30 * delta("progressData", "nearDeath"));

    // The head-up display showed the run.
    auto* hud = InGameUIController::Instance.Get();
    ASSERT_NE(hud, nullptr);
    EXPECT_GT(hud->prevScore, 0.f);
}

}  // namespace
}  // namespace vm::test
