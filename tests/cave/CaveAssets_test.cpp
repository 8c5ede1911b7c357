/*
 * Builds the cave from its JSON tables, first with no asset folder set by the test, then from
 * copies with one value spoiled. For each spoiled copy, a JSON pointer picks the field to change,
 * AssetFolder writes both tables to a temporary folder and points VELMORA_ASSETS at it, and
 * BuildCave must throw an AssetError with the expected text. That environment variable belongs to
 * the whole process, so the folder has to exist before BuildCave runs, and two of them can't be in
 * use at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cave/PathCreator.h"
#include "cave/PathProgression.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Renderers.h"
#include "scene/Assets.h"
#include "scene/Builders.h"
#include "scene/SceneContext.h"
#include "support/TempDir.h"

using namespace vm;
using nlohmann::json;

namespace {
json ReadAsset(const std::string& name) {
    // A file that can't be opened gives the parser no input, so json::parse throws here instead of
    // handing back an empty table.
    std::ifstream f(std::string(VELMORA_ASSET_DIR) + "/" + name);
    return json::parse(f);
}

// Points asset loading at a folder of edited copies for the test's lifetime.
struct AssetFolder {
    test::TempDir dir;
    AssetFolder(const json& difficulty, const json& cave) {
        std::filesystem::create_directories(dir.File("assets"));
        // The unnamed stream is destroyed at the end of its statement, which flushes and closes
        // the file before BuildCave comes to read it.
        std::ofstream(dir.File("assets/difficulty.json")) << difficulty.dump();
        std::ofstream(dir.File("assets/cave.json")) << cave.dump();
        setenv("VELMORA_ASSETS", dir.File("assets").c_str(), 1);
    }
    // The body runs before the member dir is destroyed, so the variable is unset while the
    // folder's owner still exists.
    ~AssetFolder() { unsetenv("VELMORA_ASSETS"); }
};
}  // namespace

TEST(CaveAssets, ShippedAssetsBuildAPlayableCaveEvenWithoutObjectTemplates) {
    Scene scene;
    scene.EmplaceSystem<PhysicsWorld>(scene);
    SceneContext& ctx = *scene.EmplaceSystem<SceneContext>();
    LogCapture log;
    BuildCave(scene, ctx);
    scene.Frame(1.f / 60.f);
    PathCreator* cave = PathCreator::Instance.Get();
    ASSERT_NE(cave, nullptr);
    ASSERT_NE(PathProgression::Instance.Get(), nullptr);
    // The expected count comes from the loaded table, so a new segmentPerScreen in the asset needs
    // no edit here.
    const int n = PathProgression::Instance->parameters.segmentPerScreen;
    EXPECT_EQ(cave->pathPointCollection.size(), size_t(n));
    EXPECT_EQ(cave->objectPool->RingSize("aura"), 0u);  // no template: an empty pool
    EXPECT_TRUE(log.Contains("\"aura\""));
    // The look: a coloured rock mesh and a glowing rim strip on each side.
    auto* body = cave->pathShape->GetComponent<MeshRenderer>();
    EXPECT_EQ(body->sortingLayerName, "Path");
    EXPECT_EQ(body->mesh->colors().size(), body->mesh->vertices().size());
    SceneObject* rim = cave->caveShape->Find("Rim");
    ASSERT_NE(rim, nullptr);
    EXPECT_FALSE(rim->GetComponent<MeshRenderer>()->mesh->triangles().empty());
    EXPECT_TRUE(cave->pathShape->CompareTag("Path"));
    EXPECT_TRUE(cave->caveShape->CompareTag("Cave"));
}

TEST(CaveAssets, BadValuesStopStartUpNamingFileFieldAndRule) {
    const json difficulty = ReadAsset("difficulty.json");
    const json cave = ReadAsset("cave.json");
    struct Case {
        const char* file;
        json::json_pointer field;
        json value;
        std::string message;
    };
    // Messages are matched as substrings and name an array entry by index: /parameters/1 is
    // reported as parameters[1]. Several values sit just past a limit, such as 10 segments against
    // a minimum of 11, or 1000001 against a bound of 1000000. In {30, 20, 2} each number is in
    // bounds and only their order breaks the rule.
    const std::vector<Case> cases = {
        {"difficulty.json", json::json_pointer("/segmentPerScreen"), 10,
         "assets/difficulty.json: segmentPerScreen: must be at least 11"},
        {"difficulty.json", json::json_pointer("/alongX"), 0, "alongX: must be greater than"},
        {"difficulty.json", json::json_pointer("/caveType"),
         json{{"none", 0}, {"normal", 0}, {"narrow", 0}}, "caveType.none: the weights must sum"},
        {"difficulty.json", json::json_pointer("/parameters/1"),
         json{{"density", 0.5}, {"asteroid", 0}, {"shield", 0}, {"missile", 0}, {"meteor", 0}},
         "parameters[1].asteroid: the four weights must sum"},
        {"difficulty.json", json::json_pointer("/parameters/0/density"), 1.5,
         "parameters[0].density: must be at most 1"},
        {"difficulty.json", json::json_pointer("/parameters"), json::array(),
         "difficulty.json: parameters"},
        {"difficulty.json", json::json_pointer("/parameters/0/shield"), -1,
         "parameters[0].shield: must be at least 0"},
        {"cave.json", json::json_pointer("/resolution"), 0,
         "assets/cave.json: resolution: must be at least 1"},
        {"cave.json", json::json_pointer("/narrowHeightRange"), json{30, 20, 2},
         "narrowHeightRange: the lowest cave height must not exceed the highest"},
        {"cave.json", json::json_pointer("/normalHeightRange"), json{20, 30, -1},
         "normalHeightRange: the largest change must be at least 0"},
        {"cave.json", json::json_pointer("/noneHeightRange"), json{20, 30},
         "noneHeightRange: must be [lowest, highest, largest change]"},
        {"cave.json", json::json_pointer("/noneHeightRange"), json{38, 2e6, 4},
         "assets/cave.json: noneHeightRange[1]: must be between -1000000 and 1000000"},
        {"cave.json", json::json_pointer("/normalHeightRange"), json{1e300, 1e300, 0},
         "normalHeightRange[0]: must be between -1000000 and 1000000"},
        {"cave.json", json::json_pointer("/narrowHeightRange"), json{17, 24, 1000001},
         "narrowHeightRange[2]: must be between -1000000 and 1000000"},
    };
    for (const Case& c : cases) {
        // Fresh copies keep the cases apart, so each build sees one wrong value. The conditional
        // below yields a reference to k or d, and the assignment edits that copy.
        json d = difficulty, k = cave;
        (std::string(c.file) == "cave.json" ? k : d)[c.field] = c.value;
        AssetFolder folder(d, k);
        Scene scene;
        SceneContext& ctx = *scene.EmplaceSystem<SceneContext>();
        try {
            BuildCave(scene, ctx);
            // Reached only when BuildCave returns normally. The failure is not fatal, so the
            // remaining cases still run; an exception of another type is not caught here and ends
            // the test.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Holds only if the tables are checked before the first object is created; the
        // SceneContext added above is a system and doesn't count as an object.
        EXPECT_EQ(scene.objectCount(), 0u) << "nothing is built from a bad table";
    }
}
