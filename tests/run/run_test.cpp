// Whole runs of the real game, headless: who steers decides how they end; the same seed
// gives the same report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cave/PathCreator.h"
#include "platform/app/Report.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"
#include "scene/Assets.h"
#include "scene/GameScene.h"
#include "support/GameHarness.h"
#include "support/TempDir.h"

namespace vm {
namespace {

using test::GameHarness;
using test::HarnessOptions;

// Without steering the rocket follows the smoothed midline of the whole live cave, which
// is not the local middle, so it eventually meets a wall. Hazards are cleared as they
// appear, so only the walls can end the run. (How soon depends on the cave: seed 2 meets
// the ground after about 9 km; other seeds fly on far longer.)
TEST(Runs, UnsteeredRocketWithoutHazardsEndsOnTheCave) {
    HarnessOptions o;
    o.seed = 2;
    GameHarness h(o);
    std::vector<Ref<SceneObject>> hazards;
    h.SetScript([&] {
        PathCreator* cave = PathCreator::Instance.Get();
        hazards = cave->objectCollection;
        hazards.insert(hazards.end(), cave->missileObjects.begin(), cave->missileObjects.end());
        for (auto& r : hazards)
            if (SceneObject* obj = r.Get(); obj && obj->activeInHierarchy())
                cave->RecycleObject(obj);
        for (SceneObject* meteor : h.scene().FindAllWithTag("Meteor")) h.scene().Destroy(meteor);
    });
    h.Frames(1);
    PlayerMovement* rocket = h.rocket();
    ASSERT_NE(rocket, nullptr);
    std::string hit;
    rocket->OnPlayerDeath.Add([&] { hit = rocket->hitTag() ? rocket->hitTag() : "?"; });
    ASSERT_TRUE(h.RunUntilDeath(60 * 60 * 10));
    EXPECT_TRUE(hit == "Cave" || hit == "Path") << hit;
}

// In the real game an unsteered rocket crashes run after run (the menu pilot replays).
TEST(Runs, UnsteeredRocketCrashesEveryRun) {
    HarnessOptions o;
    o.seed = 4;
    o.pilot = "menus";
    o.app.frames = 60 * 60 * 3;
    o.app.reportPath = "report.json";  // runs are recorded for a report
    GameHarness h(o);
    h.Frames(60 * 60 * 3);
    const auto& runs = Report::data()["runs"];
    ASSERT_GE(runs.size(), 3u);
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        EXPECT_TRUE(runs[i]["hit"].is_string());
        EXPECT_LT(runs[i]["distance"].get<int>(), 3000);
    }
}

// The pilot keeps the rocket off the walls and out of the way of obstacles and missiles
// (swerving late so homing missiles overshoot) for runs of thousands of metres; over ten
// minutes it covers well over ten thousand, where an unsteered rocket manages a few
// hundred a run.
TEST(Runs, PilotFliesOnForThousandsOfMetres) {
    HarnessOptions o;
    o.seed = 1;
    o.pilot = "auto";
    o.app.frames = 60 * 60 * 10;
    o.app.reportPath = "report.json";  // runs are recorded for a report
    GameHarness h(o);
    h.Frames(60 * 60 * 10);
    const auto& runs = Report::data()["runs"];
    ASSERT_FALSE(runs.empty());
    int total = 0, best = 0, walls = 0;
    for (const auto& r : runs) {
        const int d = r["distance"].get<int>();
        total += d;
        best = std::max(best, d);
        if (r["hit"] == "Cave" || r["hit"] == "Path") ++walls;
    }
    EXPECT_GT(total, 12000);
    EXPECT_GT(best, 1700);
    EXPECT_GT(total / static_cast<int>(runs.size()), 1000);
    EXPECT_LE(walls * 4, static_cast<int>(runs.size()));  // mostly not the walls
}

nlohmann::json RunGame(const std::string& args, const std::string& report) {
    const std::string cmd = std::string(VELMORA_BINARY_DIR) + "/src/velmora --headless " + args +
                            " --report " + report + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(report);
    nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
    EXPECT_FALSE(j.is_discarded());
    j.erase("wallSeconds");
    return j;
}

TEST(Runs, SameSeedGivesTheSameReportFile) {
    // Each game on a fresh data folder: the wallet and the career carry over otherwise.
    test::TempDir dir, dirA, dirB, dirC;
    const std::string args = "--start game --pilot menus --seed 9 --frames 4000 --data-dir ";
    const nlohmann::json a = RunGame(args + dirA.path(), dir.File("a.json"));
    const nlohmann::json b = RunGame(args + dirB.path(), dir.File("b.json"));
    EXPECT_EQ(a.dump(), b.dump());
    ASSERT_TRUE(a.contains("runs"));
    const auto& runs = a["runs"];
    ASSERT_GE(runs.size(), 2u);
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        EXPECT_TRUE(runs[i]["hit"].is_string());
        EXPECT_TRUE(runs[i].contains("finalScore"));
        EXPECT_EQ(runs[i]["revived"], false);
        EXPECT_GT(runs[i]["distance"].get<int>(), 0);
    }
    // A run still going when the program ended has no hit and no final score yet.
    if (runs.back()["hit"].is_null()) {
        EXPECT_FALSE(runs.back().contains("finalScore"));
    } else {
        EXPECT_TRUE(runs.back().contains("finalScore"));
    }
    EXPECT_GT(a["peakLiveObjects"].get<int>(), 10);
    const nlohmann::json other =
        RunGame("--start game --pilot menus --seed 10 --frames 4000 --data-dir " + dirC.path(),
                dir.File("c.json"));
    EXPECT_NE(a["runs"].dump(), other["runs"].dump());
}

// A bad rocket or camera value stops start-up with the file, the field and the rule.
TEST(Runs, BadRunAssetsAreRefusedWithFieldAndRule) {
    struct Case {
        const char* file;
        std::function<void(nlohmann::json&)> edit;
        const char* message;
    } cases[] = {
        {"rockets.json", [](nlohmann::json& j) { j["rockets"][1]["speed"] = 0; },
         "assets/rockets.json: rockets[1].speed: must be greater than 0"},
        {"rockets.json", [](nlohmann::json& j) { j["rockets"][0]["ifBought"] = false; },
         "assets/rockets.json: rockets[0].ifBought: the first rocket must be bought"},
        {"rockets.json", [](nlohmann::json& j) { j["rockets"][2]["agility"] = 1.5; },
         "assets/rockets.json: rockets[2].agility: must be at most 1"},
        {"rockets.json",
         [](nlohmann::json& j) { j["rockets"][3]["name"] = j["rockets"][0]["name"]; },
         "assets/rockets.json: rockets[3].name: must differ"},
        {"rockets.json", [](nlohmann::json& j) { j["rockets"] = nlohmann::json::array(); },
         "assets/rockets.json: rockets: must have at least 1 entries"},
        {"run.json", [](nlohmann::json& j) { j["camera"]["minSize"] = 40; },
         "assets/run.json: camera.minSize: must not exceed maxSize"},
        {"run.json", [](nlohmann::json& j) { j["effects"]["playerExplosion"].erase("count"); },
         "assets/run.json: effects.playerExplosion.count: is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        test::TempDir dir;
        std::filesystem::copy(AssetDir(), dir.path() + "/assets",
                              std::filesystem::copy_options::recursive);
        const std::string path = dir.path() + "/assets/" + c.file;
        nlohmann::json j = nlohmann::json::parse(std::ifstream(path));
        c.edit(j);
        std::ofstream(path) << j.dump();
        setenv("VELMORA_ASSETS", (dir.path() + "/assets").c_str(), 1);
        std::string error;
        try {
            Scene scene;
            BuildGameScene(scene, AppOptions{});
        } catch (const AssetError& e) {
            error = e.what();
        }
        unsetenv("VELMORA_ASSETS");
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace vm
