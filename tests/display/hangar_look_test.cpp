// The hangar as the game draws it: the program runs in a window, a script opens the hangar
// by touch, and the screenshot shows the select / unlock button in the colour of its state
// and the lock over a locked rocket, at 16:9 and at 21:9.
#include <gtest/gtest.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace {

struct Shot {
    int w = 0, h = 0;
    unsigned char* px = nullptr;
    ~Shot() {
        if (px) stbi_image_free(px);
    }
    // The colour at a point given in canvas units from the screen's centre (y up); the
    // canvas is 1080 units tall.
    std::string At(float x, float y) const {
        const float s = float(h) / 1080.f;
        const int cx = int(std::lround(w * 0.5f + x * s)), cy = int(std::lround(h * 0.5f - y * s));
        const unsigned char* p = px + (size_t(cy) * size_t(w) + size_t(cx)) * 4;
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02X%02X%02X", p[0], p[1], p[2]);
        return buf;
    }
};

// Runs the game with a script and loads its last frame.
void RunGame(const vm::test::TempDir& dir, int w, int h, const std::string& script, int frames,
             Shot& shot) {
    const std::string scriptFile = dir.File("steps.txt"), png = dir.File("shot.png");
    std::ofstream(scriptFile) << script;
    const std::string cmd = std::string(VELMORA_BINARY_DIR) + "/src/velmora --window " +
                            std::to_string(w) + "x" + std::to_string(h) +
                            " --fixed-step --seed 1 --frames " + std::to_string(frames) +
                            " --data-dir " + dir.path() + " --script " + scriptFile +
                            " --screenshot " + png + " > " + dir.File("out.txt") + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    int n = 0;
    shot.px = stbi_load(png.c_str(), &shot.w, &shot.h, &n, 4);
    ASSERT_NE(shot.px, nullptr) << png;
    ASSERT_EQ(shot.w, w);
}

// Within a few steps of 255 per channel (the picture is drawn through filtering).
bool Near(const std::string& got, const char* want) {
    for (int c = 0; c < 3; ++c) {
        const int a = std::stoi(got.substr(size_t(c) * 2, 2), nullptr, 16);
        const int b = std::stoi(std::string(want + c * 2, 2), nullptr, 16);
        if (std::abs(a - b) > 3) return false;
    }
    return true;
}

TEST(HangarLook, ButtonColourAndLockAtBothAspects) {
    // The button's left end (clear of its label) and the lock badge's rim, in canvas units.
    const float buttonX = -230, buttonY = -390, badgeX = 48, badgeY = 190;
    for (auto [w, h] : {std::pair{640, 360}, {1260, 540}}) {
        {
            vm::test::TempDir dir;
            Shot shot;
            RunGame(dir, w, h, "20 tap Menus/main/Hangar\n", 80, shot);
            // The flown rocket: "Selected" in green, no lock.
            EXPECT_TRUE(Near(shot.At(buttonX, buttonY), "1CC021"))
                << w << "x" << h << ": " << shot.At(buttonX, buttonY);
            EXPECT_FALSE(Near(shot.At(badgeX, badgeY), "F67A61")) << w << "x" << h;
        }
        {
            vm::test::TempDir dir;
            Shot shot;
            RunGame(dir, w, h, "20 tap Menus/main/Hangar\n70 tap Menus/players/Next\n", 110, shot);
            // A locked rocket: "Unlock for" in coral, the lock on the picture.
            EXPECT_TRUE(Near(shot.At(buttonX, buttonY), "F67A61"))
                << w << "x" << h << ": " << shot.At(buttonX, buttonY);
            EXPECT_TRUE(Near(shot.At(badgeX, badgeY), "F67A61"))
                << w << "x" << h << ": " << shot.At(badgeX, badgeY);
        }
    }
}

}  // namespace
