// Scripted input (--script): the grammar, its errors by line, and a script replayed by the
// real program through the screens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "scene/Assets.h"
#include "scene/ScreenPilot.h"
#include "support/TempDir.h"

namespace vm::test {
namespace {

using Kind = ScriptPlayer::Step::Kind;

// Steps come back sorted by frame, not in file order, and steps of equal frame keep the order they
// have in the file. The eight lines of text give six steps, because the comment and the blank line
// yield none.
TEST(Script, ParsesEveryStepInFrameOrder) {
    const std::string text =
        "# a comment line\n"
        "\n"
        "40 tap Menus/main/Play   # trailing comment\n"
        "10 back\n"
        "12 key up\n"
        "20 drag -120.5 15\n"
        "30 focus off\n"
        "10 key escape\n";
    const auto steps = ScriptPlayer::Parse(text, "s.txt");
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].kind, Kind::Back);
    EXPECT_EQ(steps[0].line, 4);
    EXPECT_EQ(steps[1].kind, Kind::Key);  // same frame: file order kept
    EXPECT_EQ(steps[1].line, 8);
    EXPECT_EQ(steps[2].frame, 12);
    EXPECT_EQ(steps[3].kind, Kind::Drag);
    EXPECT_FLOAT_EQ(steps[3].dy, -120.5f);
    EXPECT_EQ(steps[3].frames, 15);
    EXPECT_EQ(steps[4].kind, Kind::Focus);
    EXPECT_FALSE(steps[4].on);
    EXPECT_EQ(steps[5].kind, Kind::Tap);
    EXPECT_EQ(steps[5].path, "Menus/main/Play");
}

TEST(Script, BadLinesAreRefusedWithTheirLine) {
    // Each message leaves out the "script bad.txt " prefix, which the check below adds. The rows
    // also fix the limits: frame numbers start at 1, so "0 back" fails, and a drag over 0 frames
    // is refused.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"tap Menus/main/Play\n", "line 1: a step starts with its frame number"},
        {"0 back\n", "line 1: a step starts with its frame number"},
        {"# ok\n5\n", "line 2: the frame number needs a step"},
        {"5 tap\n", "line 1: tap needs the path"},
        {"5 key jump\n", "line 1: unknown key 'jump'"},
        {"5 drag 10\n", "line 1: drag needs a distance"},
        {"5 drag 10 0\n", "line 1: drag needs a distance"},
        {"5 focus maybe\n", "line 1: focus takes on or off"},
        {"5 back\n6 fly\n", "line 2: unknown step 'fly'"},
        {"5 back now\n", "line 1: unexpected 'now'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ScriptPlayer::Parse(c.text, "bad.txt");
            // Reached only when Parse returns without throwing, so a bad line that is accepted
            // fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("script bad.txt ") + c.message),
                      std::string::npos)
                << e.what();
        }
    }
}

// Runs the built program through the shell and returns its exit status, or -1 when the pipe can't
// be opened. Its error output goes to err if given.
int RunGame(const std::string& args, std::string* err = nullptr) {
    // The order of the redirections matters: stderr is pointed at the pipe first, then stdout
    // alone is dropped. Swapped, both would be discarded and err would stay empty.
    const std::string cmd = std::string(VELMORA_BINARY_DIR) + "/src/velmora --headless " + args +
                            " 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    if (err) *err = out;
    // pclose waits for the program to end and returns its wait status, from which the exit code is
    // taken.
    return WEXITSTATUS(pclose(p));
}

// A script goes through the screens by their real buttons; the report lists every screen.
TEST(Script, ReplaysTapsAndTheBackKeyThroughTheScreens) {
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the program reads it. The steps lie at least 40 frames apart because buttons ignore
    // touches during a screen fade.
    std::ofstream(dir.File("s.txt")) << "30 tap Menus/main/Settings\n"
                                        "70 tap Menus/settings/Credits\n"
                                        "110 back\n"
                                        "150 tap Menus/main/Play\n"
                                        "190 tap Menus/tutorial/Start\n"
                                        "260 back   # the exit question\n";
    ASSERT_EQ(RunGame("--frames 300 --script " + dir.File("s.txt") + " --data-dir " + dir.File("d") +
                  " --report " + dir.File("r.json")),
              0);
    std::ifstream f(dir.File("r.json"));
    const auto r = nlohmann::json::parse(f);
    std::vector<std::string> states;
    for (const auto& s : r["screens"]) states.push_back(s["state"]);
    // The fresh data folder puts the tutorial before the game. The last back only opens a
    // question, so it adds no screen.
    EXPECT_EQ(states, (std::vector<std::string>{"main", "settings", "credits", "main",
                                                "tutorial", "game"}));
    EXPECT_EQ(r["runs"].size(), 1u);
    EXPECT_EQ(r["balance"], 0);
    EXPECT_EQ(r["selectedRocket"], 0);
}

TEST(Script, AMissingPathEndsTheProgramNamingTheLine) {
    TempDir dir;
    std::ofstream(dir.File("s.txt")) << "# two steps\n30 tap Menus/main/Play\n60 tap Menus/nope\n";
    std::string err;
    EXPECT_EQ(RunGame("--frames 300 --script " + dir.File("s.txt") + " --data-dir " + dir.File("d"),
                  &err),
              1);
    EXPECT_NE(err.find("line 3: no element 'Menus/nope'"), std::string::npos) << err;
    // The run stops after 10 frames, before the step's frame 30, so this error has to come from
    // reading the script rather than playing it.
    std::ofstream(dir.File("bad.txt")) << "30 tap\n";
    EXPECT_EQ(RunGame("--frames 10 --script " + dir.File("bad.txt") + " --data-dir " + dir.File("d"),
                  &err),
              1);
    EXPECT_NE(err.find("line 1: tap needs the path"), std::string::npos) << err;
}

}  // namespace
}  // namespace vm::test
