/*
 * Checks that asset numbers out of range are refused with an AssetError that names the file and
 * field. The first test feeds JSON text straight to AssetFile and compares each reader's verdict
 * with a table. The second goes through the real builders: EditedAssets copies the asset folder,
 * changes one value and points VELMORA_ASSETS at the copy, so it must exist before a builder runs
 * and outlive it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Scene.h"
#include "scene/Assets.h"
#include "scene/Builders.h"
#include "scene/SceneContext.h"
#include "support/TempDir.h"

namespace vm::test {
namespace {

using json = nlohmann::json;

// Every number in the tuning files has a sane range: a slip like 2^63 stops start-up
// instead of turning into an overflow far away.
TEST(Assets, NumbersOutsideASaneRangeAreRefused) {
    const json big = uint64_t(1) << 63;
    struct Case {
        json value;
        bool accepted;
    } cases[] = {
        {0, true},           {1000000, true},        {-1000000, true},       {2.5e5, true},
        {1000001, false},    {-1000001, false},      {big, false},           {-9.3e18, false},
        {1e300, false},      {int64_t(1) << 40, false},
    };
    for (const Case& c : cases) {
        // The value is tried both as a scalar and as the first half of a pair, so one row covers
        // the scalar readers and Vec2Of.
        const AssetFile f("test.json", json{{"n", c.value}, {"v", {c.value, 0}}}.dump());
        SCOPED_TRACE(c.value.dump());
        // Turns a throwing read into a bool to compare with the row; an exception of another type
        // escapes and fails the test.
        auto accepted = [&](auto read) {
            try {
                read();
                return true;
            } catch (const AssetError& e) {
                EXPECT_NE(std::string(e.what()).find("test.json: n"), std::string::npos)
                    << e.what();
                return false;
            }
        };
        EXPECT_EQ(accepted([&] { f.Float(f.root(), "", "n"); }), c.accepted);
        // The minimum of -2e6 lies below -1000001, so that row can only be refused by the general
        // range, not by the minimum.
        EXPECT_EQ(accepted([&] { f.FloatAtLeast(f.root(), "", "n", -2e6f); }), c.accepted);
        // True for signed and unsigned integers, so 2^63 is tried here, while 2.5e5, -9.3e18 and
        // 1e300 are stored as floats and skip Int.
        if (c.value.is_number_integer()) {
            EXPECT_EQ(accepted([&] { f.Int(f.root(), "", "n"); }), c.accepted);
        }
        try {
            f.Vec2Of(f.root(), "", "v");
            EXPECT_TRUE(c.accepted);
        } catch (const AssetError&) {
            EXPECT_FALSE(c.accepted);
        }
    }
}

// Copies of the shipped assets in a folder of their own, one value changed.
struct EditedAssets {
    TempDir dir;
    std::string folder = dir.File("edited");
    EditedAssets(const std::string& file, const json::json_pointer& at, const json& value) {
        std::filesystem::copy(AssetDir(), folder, std::filesystem::copy_options::recursive);
        json j = json::parse(std::ifstream(folder + "/" + file));
        // A pointer to a missing key would add it instead of failing, so the pointers must match
        // the shipped files.
        j[at] = value;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a builder reads it.
        std::ofstream(folder + "/" + file) << j.dump();
        setenv("VELMORA_ASSETS", folder.c_str(), 1);
    }
    ~EditedAssets() { unsetenv("VELMORA_ASSETS"); }
};

// A button 2^63 wide and a weight of 2^63 stop the build, and the message names the file
// in the folder actually used.
TEST(Assets, HugeButtonAndWeightStopStartUpNamingTheFolderUsed) {
    const json big = uint64_t(1) << 63;
    struct Case {
        const char* file;
        const char* pointer;
        const char* field;
        void (*build)(Scene&, SceneContext&);
    } cases[] = {
        {"ui.json", "/boxes/button/size/0", "boxes.button.size", BuildScoring},
        {"difficulty.json", "/parameters/0/asteroid", "parameters[0].asteroid", BuildCave},
        {"difficulty.json", "/caveType/normal", "caveType.normal", BuildCave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        EditedAssets assets(c.file, json::json_pointer(c.pointer), big);
        Scene scene;
        SceneContext& ctx = *scene.EmplaceSystem<SceneContext>();
        try {
            c.build(scene, ctx);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            const std::string msg = e.what();
            // rfind from position 0 matches only a prefix, so the message must open with the
            // folder, file and field. The size case edits element 0, yet the field named is the
            // whole boxes.button.size.
            EXPECT_EQ(msg.rfind(assets.folder + "/" + c.file + ": " + c.field, 0), 0u) << msg;
            EXPECT_NE(msg.find("must be"), std::string::npos) << msg;
        }
    }
}

}  // namespace
}  // namespace vm::test
