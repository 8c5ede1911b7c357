// The day-night cycle and the weather as a player sees them: the real game in a window,
// with fixed frames, at four times of day and in rain, compared by the pixels of the sky.
#include <gtest/gtest.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scene/Assets.h"
#include "support/TempDir.h"

namespace vm {
namespace {

constexpr int kW = 640, kH = 360, kFrames = 150;

struct Shot {
    std::vector<unsigned char> px;
    bool ok = false;
    Color At(int x, int y) const {  // y from the top
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        return {px[i] / 255.f, px[i + 1] / 255.f, px[i + 2] / 255.f, 1};
    }
    // The median colour of a horizontal strip at height fy (0 top, 1 bottom) over the
    // left quarter, where neither the rocket nor the score box is: a stray object moves
    // the median little.
    Color Sky(float fy) const {
        std::vector<float> r, g, b;
        const int y = static_cast<int>(fy * kH);
        for (int x = kW / 40; x < kW / 4; ++x) {
            const Color c = At(x, y);
            r.push_back(c.r), g.push_back(c.g), b.push_back(c.b);
        }
        auto med = [](std::vector<float>& v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        return {med(r), med(g), med(b), 1};
    }
};

float Luma(Color c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// The shipped theme with some fields changed, then the game run for kFrames frames.
Shot RunGame(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
    static test::TempDir dir;
    const std::string assets = dir.File("assets-" + name);
    std::filesystem::copy(AssetDir(), assets, std::filesystem::copy_options::recursive);
    nlohmann::json theme;
    {
        std::ifstream in(assets + "/theme.json");
        in >> theme;
    }
    edit(theme);
    {
        std::ofstream out(assets + "/theme.json");
        out << theme.dump();
    }
    const std::string png = dir.File(name + ".png");
    const std::string cmd = "VELMORA_ASSETS=" + assets + " " + std::string(VELMORA_BINARY_DIR) +
                            "/src/velmora --window " + std::to_string(kW) + "x" +
                            std::to_string(kH) + " --fixed-step --frames " +
                            std::to_string(kFrames) + " --seed 5 --start game --data-dir " +
                            dir.File("data-" + name) + " --screenshot " + png + " > " +
                            dir.File(name + ".txt") + " 2>&1";
    Shot s;
    if (std::system(cmd.c_str()) != 0) return s;
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 4);
    if (!data || w != kW || h != kH) return s;
    s.px.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    s.ok = true;
    return s;
}

// Ends the run at `angle` degrees of the day (90 noon, 270 midnight), dry or raining.
std::function<void(nlohmann::json&)> At(float angle, float rain = 0.f, float lightning = 0.f) {
    return [=](nlohmann::json& t) {
        const float rate = t["rotationRate"].get<float>();
        t["startAngle"] = angle - rate * (kFrames + 1) / 60.f;
        t["rain"]["startFactor"] = rain;
        t["rain"]["gap"] = {1000, 1000};  // no change of weather during the shot
        // A flash that holds: every new bolt lights the sky fully for ten seconds.
        t["lightning"]["rate"] = lightning > 0.f ? lightning : 0.0001f;
        t["lightning"]["lifetime"] = {0.1, 0.1};
        if (lightning > 0.f) {
            t["lightning"]["duration"] = 10;
            t["lightning"]["lifeCycle"] = {{{"t", 0}, {"v", 1}}};
            t["lightning"]["lifeCycle2"] = {{{"t", 0}, {"v", 1}}};
        }
    };
}

// The sky's colour at a height as the theme's gradients give it at a time of day.
Color Expected(float timeValue, float fy) {
    AssetFile f("theme.json");
    const auto& sky = f.Object(f.root(), "", "sky");
    const Color top = f.GradientOf(sky, "sky", "top").Evaluate(timeValue);
    const Color bottom = f.GradientOf(sky, "sky", "bottom").Evaluate(timeValue);
    const float span = f.Vec2Of(sky, "sky", "size").y;
    const float localY = (0.5f - fy) * 40.f * kH / kW;  // the background is 40 units wide
    float t = std::clamp(localY / span + 0.5f, 0.f, 1.f);
    t = t * t * (3 - 2 * t);
    return {bottom.r + (top.r - bottom.r) * t, bottom.g + (top.g - bottom.g) * t,
            bottom.b + (top.b - bottom.b) * t, 1};
}

::testing::AssertionResult Close(Color got, Color want, float tolerance) {
    if (std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
        std::fabs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b
                                         << "), want (" << want.r << ", " << want.g << ", "
                                         << want.b << ")";
}

// Thin marks against the sky beside them, lighter or darker than both sides: rain.
int Streaks(const Shot& s) {
    int n = 0;
    for (int y = kH / 4; y < kH / 2; ++y)
        for (int x = 4; x < kW - 4; ++x) {
            const float c = Luma(s.At(x, y)), l = Luma(s.At(x - 3, y)), r = Luma(s.At(x + 3, y));
            if ((c > l + 0.02f && c > r + 0.02f) || (c < l - 0.02f && c < r - 0.02f)) ++n;
        }
    return n;
}

TEST(AtmosphereLook, FourTimesOfDayAndRainLookAsTheyShould) {
    const Shot noon = RunGame("noon", At(90)), dusk = RunGame("dusk", At(180)),
               night = RunGame("night", At(270)), dawn = RunGame("dawn", At(0));
    ASSERT_TRUE(noon.ok && dusk.ok && night.ok && dawn.ok) << "the game did not run";

    // At noon and at midnight the sky's top and bottom follow the gradients (the bright
    // noon sky may take a little of the glow).
    constexpr float kTop = 0.3f, kLow = 0.6f;
    EXPECT_TRUE(Close(noon.Sky(kTop), Expected(1.f, kTop), 0.07f));
    EXPECT_TRUE(Close(noon.Sky(kLow), Expected(1.f, kLow), 0.07f));
    EXPECT_TRUE(Close(night.Sky(kLow), Expected(0.f, kLow), 0.05f));
    // Stars may lift a pixel of the night's top; the median stays the gradient's.
    EXPECT_TRUE(Close(night.Sky(kTop), Expected(0.f, kTop), 0.05f));

    // Day is brightest, night darkest; dawn and dusk glow warm low in the sky where noon
    // is blue.
    EXPECT_GT(Luma(noon.Sky(kTop)), Luma(dusk.Sky(kTop)) + 0.05f);
    EXPECT_GT(Luma(dusk.Sky(kTop)), Luma(night.Sky(kTop)) + 0.05f);
    for (const Shot* s : {&dawn, &dusk}) {
        const Color low = s->Sky(kLow);
        EXPECT_GT(low.r, low.b) << "dawn and dusk are warm near the horizon";
    }
    EXPECT_LT(noon.Sky(kLow).r, noon.Sky(kLow).b);

    // Rain: grey streaks over the sky; a flash lights the whole sky up.
    const Shot rain = RunGame("rain", At(90, 1.f)), flash = RunGame("flash", At(90, 1.f, 4.f));
    ASSERT_TRUE(rain.ok && flash.ok);
    EXPECT_GT(Streaks(rain), Streaks(noon) + 40);
    const Color wet = rain.Sky(kTop), dry = noon.Sky(kTop);
    EXPECT_LT(std::fabs(wet.b - wet.r), std::fabs(dry.b - dry.r)) << "rain greys the sky";
    EXPECT_GT(Luma(flash.Sky(kLow)), Luma(rain.Sky(kLow)) + 0.04f);
    EXPECT_GT(Luma(flash.Sky(kTop)), Luma(rain.Sky(kTop)) + 0.04f);
}

TEST(AtmosphereLook, FixedStepShowsTheSameMomentEveryTime) {
    const Shot a = RunGame("again-a", At(150)), b = RunGame("again-b", At(150));
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.px, b.px);
}

}  // namespace
}  // namespace vm
