// Runs the built velmora-save tool on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "progress/SaveCodec.h"
#include "support/TempDir.h"

using namespace vm;
using json = nlohmann::json;

namespace {

// The macro must expand to a string literal, since it is joined to the path by literal
// concatenation.
const std::string kTool = VELMORA_BINARY_DIR "/tools/velmora-save";

// Holds the tool's exit code, or -1 when it could not be started or did not exit normally.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs the tool through the shell and waits for it. popen captures only stdout, so stderr is
// redirected to a file in the test's folder and read back afterwards. The arguments are not quoted
// here, so a space separates them, which is how the tests pass several.
ToolRun Tool(const std::string& args, const test::TempDir& dir) {
    const std::string errFile = dir.File("stderr.txt");
    const std::string cmd = kTool + " " + args + " 2>" + errFile;
    ToolRun r{};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, "", "popen failed"};
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // pclose waits for the child to end, so stderr.txt is complete when it is read below.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the bytes are on file before a tool run starts.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The empty braces are the end-of-stream iterator. A file that cannot be opened gives an empty
// vector rather than an error.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The quotes in the first description make the dump escape them and the write unescape them. The
// non-zero values differ from field to field, so a swapped field shows up in the dump checks.
GameData Sample() {
    GameData g;
    g.rocketsData->Add(RocketSaveData{RocketData{"Ember", "First \"one\"", 0, 24, 0.4f, true}});
    g.rocketsData->Add(RocketSaveData{RocketData{"Swift", "Quick", 400, 28, 0.5f, false}});
    *g.shopData = ShopData{0, 1, 321};
    g.progressData->gamesPlayed = 3;
    g.progressData->totalDistance = 20000;
    return g;
}

}  // namespace

TEST(VelmoraSave, DumpThenWriteGivesTheSameBytes) {
    test::TempDir dir;
    const auto bytes = EncodeGameData(Sample());
    WriteBytes(dir.File("gamedata.dat"), bytes);
    ToolRun dump = Tool("dump " + dir.File("gamedata.dat"), dir);
    // Stops here on failure, because parsing an empty dump would throw and hide the tool's own
    // message.
    ASSERT_EQ(dump.status, 0) << dump.err;
    const auto j = nlohmann::json::parse(dump.out);
    EXPECT_EQ(j["type"], "GameData");
    EXPECT_EQ(j["rocketsData"][0]["description"], "First \"one\"");
    EXPECT_EQ(j["rocketsData"][1]["price"], 400);
    EXPECT_EQ(j["shopData"]["totalAura"], 321);
    EXPECT_EQ(j["progressData"]["totalDistance"], 20000);
    EXPECT_EQ(j["progressData"].size(), 9u);
    std::ofstream(dir.File("save.json")) << dump.out;
    ToolRun write = Tool("write " + dir.File("save.json") + " " + dir.File("out.dat"), dir);
    ASSERT_EQ(write.status, 0) << write.err;
    // Equal bytes show that the JSON carries everything the encoder needs for this save, including
    // the fields not checked one by one above.
    EXPECT_EQ(ReadBytes(dir.File("out.dat")), bytes);
}

TEST(VelmoraSave, OlderFilesDumpOnlyTheirPart) {
    test::TempDir dir;
    auto bytes = EncodeGameData(Sample());
    // In an MS-NRBF stream byte 0 is the header's record type and bytes 1 to 4 are the root object
    // id, low byte first. Changing byte 1 moves the root and leaves every other record in place.
    bytes[1] = 4;  // root: the ShopData
    WriteBytes(dir.File("ShopSaveData.dat"), bytes);
    ToolRun dump = Tool("dump " + dir.File("ShopSaveData.dat"), dir);
    ASSERT_EQ(dump.status, 0) << dump.err;
    const auto j = nlohmann::json::parse(dump.out);
    EXPECT_EQ(j["type"], "ShopData");
    EXPECT_EQ(j["shopData"]["selectedAnyRocket"], 1);
    // The rockets and progress are still in the bytes, so their absence shows that the root alone
    // decides what is dumped.
    EXPECT_FALSE(j.contains("rocketsData"));
    EXPECT_FALSE(j.contains("progressData"));
}

TEST(VelmoraSave, CheckSaysWhy) {
    test::TempDir dir;
    auto bytes = EncodeGameData(Sample());
    WriteBytes(dir.File("good.dat"), bytes);
    // good.dat is already written, so shortening the shared buffer affects only cut.dat.
    bytes.resize(100);
    WriteBytes(dir.File("cut.dat"), bytes);
    WriteBytes(dir.File("string.dat"), {0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0,   0, 0,
                                        0, 0, 0, 0, 6, 1,    0,    0,    0,    1, 'x', 11});
    ToolRun good = Tool("check " + dir.File("good.dat"), dir);
    EXPECT_EQ(good.status, 0);
    EXPECT_NE(good.out.find("valid save"), std::string::npos);
    ToolRun cut = Tool("check " + dir.File("cut.dat"), dir);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("offset"), std::string::npos) << cut.err;
    // One newline means one line: the reason itself must contain no line break.
    EXPECT_EQ(std::count(cut.err.begin(), cut.err.end(), '\n'), 1) << cut.err;
    ToolRun other = Tool("check " + dir.File("string.dat"), dir);
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("not a save"), std::string::npos) << other.err;
    ToolRun missing = Tool("check " + dir.File("nope.dat"), dir);
    EXPECT_EQ(missing.status, 1);
}

TEST(VelmoraSave, RecordsListsAnyStream) {
    test::TempDir dir;
    WriteBytes(dir.File("gamedata.dat"), EncodeGameData(Sample()));
    ToolRun r = Tool("records " + dir.File("gamedata.dat"), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    // The columns are offset, record type, object id and name. The header has neither id nor name,
    // and the trailing 1 is is the value reported as its id.
    EXPECT_EQ(first, "0\tSerializedStreamHeader\t1");
    // The header takes one type byte and four 4-byte integers, 17 bytes in all, so the next record
    // starts at offset 17.
    EXPECT_EQ(second, "17\tBinaryLibrary\t2\t" + std::string(kGameLibraryName));
    EXPECT_NE(r.out.find("\tClassWithId\t"), std::string::npos);
    // "MessageEnd\n" is 11 characters. The end record has no id or name, so the line break follows
    // the type directly.
    EXPECT_EQ(r.out.substr(r.out.size() - 11), "MessageEnd\n");
}

TEST(VelmoraSave, BadJsonAndWrongUsage) {
    test::TempDir dir;
    std::ofstream(dir.File("bad.json"))
        << R"({"type": "GameData", "rocketsData": [], "shopData": {"selectedRocket": 0,
        "selectedAnyRocket": 0, "totalAura": 99999999999}, "progressData": null})";
    WriteBytes(dir.File("out.dat"), {1, 2, 3});
    // 99999999999 is valid JSON but above 2147483647, so the refusal comes from the field check
    // and must name the field.
    ToolRun bad = Tool("write " + dir.File("bad.json") + " " + dir.File("out.dat"), dir);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("shopData.totalAura"), std::string::npos) << bad.err;
    EXPECT_EQ(ReadBytes(dir.File("out.dat")), (std::vector<uint8_t>{1, 2, 3}));  // untouched
    // In turn: no command, a missing file, an unknown command, one argument too few and one too
    // many. Each is refused before a file is opened.
    for (const char* args : {"", "dump", "frobnicate x", "write onlyone", "check a b"}) {
        ToolRun r = Tool(args, dir);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage"), std::string::npos) << args;
    }
}

// `write` refuses what its own `check` and the game refuse, with the same limits, and
// leaves the target as it was.
TEST(VelmoraSave, WriteRefusesWhatCheckAndTheGameRefuse) {
    test::TempDir dir;
    json many = {{"type", "GameData"}, {"shopData", nullptr}, {"progressData", nullptr}};
    many["rocketsData"] = json::array();
    // Each entry is well formed, so the field checks pass and the refusal has to come from
    // decoding the encoded save again.
    for (int i = 0; i < 100000; ++i)
        many["rocketsData"].push_back(
            {{"name", "R"}, {"description", ""}, {"price", 0}, {"ifBought", false}});
    // -5 fits in 32 bits, so the range check lets it through and the separate check for a negative
    // balance stops it.
    json negative = {{"type", "GameData"},
                     {"rocketsData", json::array()},
                     {"shopData", {{"selectedRocket", 0}, {"selectedAnyRocket", 0}, {"totalAura", -5}}},
                     {"progressData", nullptr}};
    struct Case {
        const char* what;
        json input;
        const char* says;
    } cases[] = {{"100,000 rockets", many, "exceeds the limit"},
                 {"a negative wallet", negative, "totalAura"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir.File("in.json")) << c.input.dump();
        // Written anew for each case, so the comparison below does not depend on what the previous
        // case left behind.
        WriteBytes(dir.File("out.dat"), {1, 2, 3});
        ToolRun r = Tool("write " + dir.File("in.json") + " " + dir.File("out.dat"), dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(dir.File("out.dat")), (std::vector<uint8_t>{1, 2, 3}));
    }
}
