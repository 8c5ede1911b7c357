#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "platform/app/Options.h"
#include "support/TempDir.h"

using namespace vm;

TEST(Options, ParsesEveryOption) {
    std::string err;
    auto o = ParseOptions({"--window", "800x600", "--data-dir", "/tmp/x", "--seed", "9",
                           "--headless", "--frames", "120", "--start", "game", "--pilot", "auto",
                           "--report", "r.json", "--screenshot", "s.png", "--fullscreen",
                           "--fixed-step"},
                          err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->windowWidth, 800);
    EXPECT_EQ(o->windowHeight, 600);
    EXPECT_EQ(o->dataDir, "/tmp/x");
    EXPECT_EQ(*o->seed, 9u);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(*o->frames, 120);
    EXPECT_EQ(o->start, "game");
    EXPECT_EQ(o->pilot, "auto");
    EXPECT_EQ(o->reportPath, "r.json");
    EXPECT_EQ(o->screenshotPath, "s.png");
    EXPECT_TRUE(o->fullscreen);
    EXPECT_TRUE(o->fixedStep);
    EXPECT_FALSE(ParseOptions({}, err)->fixedStep);
}

TEST(Options, RejectsWhatIsWrongAndSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames"}, "--frames"},
        {{"--frames", "ten"}, "ten"},
        {{"--frames", "-5"}, "--frames"},
        {{"--seed", "1.5"}, "1.5"},
        {{"--window", "800"}, "WxH"},
        {{"--window", "10x10"}, "WxH"},
        {{"--pilot", "robot"}, "robot"},
        {{"--start", "menu"}, "menu"},
        {{"--report", "--headless"}, "--report"},
    };
    for (auto& c : cases) {
        std::string err;
        EXPECT_FALSE(ParseOptions(c.args, err)) << c.args[0];
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    }
}

namespace {
int RunVelmora(const std::string& args, std::string* out = nullptr) {
    std::string cmd = std::string(VELMORA_BINARY_DIR) + "/src/velmora " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    std::string text;
    while (fgets(buf, sizeof buf, p)) text += buf;
    int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(HeadlessApp, WrongOptionExitsWithTwoAndUsage) {
    std::string out;
    EXPECT_EQ(RunVelmora("--headless --frobnicate", &out), 2);
    EXPECT_NE(out.find("unknown option '--frobnicate'"), std::string::npos);
    EXPECT_NE(out.find("usage: velmora"), std::string::npos);
}

TEST(HeadlessApp, RunsFramesAndWritesTheReport) {
    test::TempDir dir;
    std::string report = dir.File("report.json");
    ASSERT_EQ(RunVelmora("--headless --frames 90 --seed 5 --data-dir " + dir.path() + " --report " +
                  report),
              0);
    std::ifstream f(report);
    ASSERT_TRUE(f.good());
    auto j = nlohmann::json::parse(f);
    EXPECT_EQ(j["frames"], 90);
    EXPECT_EQ(j["seed"], 5);
    EXPECT_NEAR(j["gameSeconds"].get<double>(), 1.5, 1e-3);
    EXPECT_TRUE(j.contains("wallSeconds"));
}
