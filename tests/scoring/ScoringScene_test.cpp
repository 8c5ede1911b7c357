/*
 * Builds the scoring part of the scene through the game's builder and checks the result from
 * outside. One test follows the wiring from the score keeper to its labels on a canvas, then sends
 * two events through it; the other spoils one field at a time in a good look file and reads the
 * error. Both touch state shared by the whole process, the label hold timer and the asset folder
 * variable, and clear it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/ui/UI.h"
#include "scene/Assets.h"
#include "scene/Builders.h"
#include "scene/SceneContext.h"
#include "scoring/InGameUIController.h"
#include "scoring/ScoreController.h"
#include "support/TempDir.h"

namespace vm::test {
namespace {

TEST(ScoringScene, BuildsAWiredKeeperAndDisplay) {
    Time::Reset();
    ScoreText::ResetHold();
    Scene scene;
    auto* ctx = scene.EmplaceSystem<SceneContext>();
    BuildScoring(scene, *ctx);
    scene.Frame(1.f / 60.f);

    auto* score = ScoreController::Instance.Get();
    auto* hud = InGameUIController::Instance.Get();
    ASSERT_NE(score, nullptr);
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(hud->primaryScoreText);
    EXPECT_EQ(hud->primaryScoreText->text, "0m");
    EXPECT_EQ(hud->secondaryScoreText->text, "0");

    SceneObject* labels = score->parent.Get();
    ASSERT_NE(labels, nullptr);
    EXPECT_NE(labels->GetComponent<VerticalLayoutGroup>(), nullptr);
    bool onCanvas = false;
    // The canvas may sit several parents above the labels, so the climb goes on up to the root.
    for (Transform* t = &labels->transform(); t; t = t->parent())
        onCanvas |= t->gameObject().GetComponent<Canvas>() != nullptr;
    EXPECT_TRUE(onCanvas);

    score->AuraUpdate(1);
    score->MissileUpdate();
    scene.Frame(1.f / 60.f);
    ASSERT_EQ(labels->transform().childCount(), 2u);
    auto* first = labels->transform().GetChild(0)->gameObject().GetComponent<Text>();
    auto* second = labels->transform().GetChild(1)->gameObject().GetComponent<Text>();
    EXPECT_EQ(first->text, "1 x aura");
    EXPECT_EQ(second->text, "1 x missile");
    // One frame into the fade-in the alpha is small but no longer 0.
    EXPECT_GT(first->color.a, 0.f);
    // The layout stacks them: the second one below the first.
    EXPECT_LT(labels->transform().GetChild(1)->gameObject().GetComponent<UIRect>()->canvasRect().y,
              labels->transform().GetChild(0)->gameObject().GetComponent<UIRect>()->canvasRect().y);
    // The two events left the shared timer running; without this the hold would carry into a later
    // test in the same process.
    ScoreText::ResetHold();
}

// A broken look file stops the build with a message naming the file, the field and the rule.
TEST(ScoringScene, BadLookFileNamesFileFieldAndRule) {
    TempDir dir;
    nlohmann::json look;
    // Read before the variable is changed below, so AssetDir still names the good files.
    std::ifstream(AssetDir() + "/ui.json") >> look;
    const struct {
        const char* pointer;
        nlohmann::json value;
        const char* message;
    } cases[] = {
        {"/hud/label/fontSize", 0, "assets/ui.json: hud.label.fontSize: must be greater than 0"},
        {"/boxes/panel", "teal", "assets/ui.json: boxes.panel"},
        {"/boxes/loading/fill", 1.5, "assets/ui.json: boxes.loading.fill: must be at most 1"},
        {"/hud/distance/rect/pivot", nlohmann::json::array({2, 0}), "hud.distance.rect"},
    };
    for (const auto& c : cases) {
        // A new copy for each case keeps the changes apart, so one bad field is in the file at a
        // time.
        nlohmann::json broken = look;
        broken[nlohmann::json::json_pointer(c.pointer)] = c.value;
        std::filesystem::create_directories(dir.File("assets"));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the builder opens it.
        std::ofstream(dir.File("assets/ui.json")) << broken.dump();
        setenv("VELMORA_ASSETS", dir.File("assets").c_str(), 1);
        Scene scene;
        auto* ctx = scene.EmplaceSystem<SceneContext>();
        try {
            BuildScoring(scene, *ctx);
            // Reached when no error was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.pointer << " was accepted";
        } catch (const AssetError& e) {
            // The expected text may be just a part of the message. The pivot case names the whole
            // rect, as its error is reported there.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.pointer << ": " << e.what();
        }
        unsetenv("VELMORA_ASSETS");
    }
}

}  // namespace
}  // namespace vm::test
