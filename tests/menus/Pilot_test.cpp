// The menu pilot goes round the whole loop through the real buttons for twenty minutes
// of game time, with no screen where it gets stuck.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "menus/UIController.h"
#include "platform/app/Report.h"
#include "progress/ShopController.h"
#include "run/PlayerMovement.h"
#include "scene/ScreenPilot.h"
#include "support/GameHarness.h"

namespace vm::test {
namespace {

TEST(ScreenPilot, TwentyMinutesGoRoundTheLoopWithNoStuckScreen) {
    HarnessOptions o;
    o.seed = 11;
    o.startGame = false;
    o.pilot = "auto";
    o.app.frames = 60 * 60 * 20;
    o.app.reportPath = "unused.json";  // runs are recorded only for a report
    GameHarness h(o);
    h.Frames(60 * 60 * 20);
    const auto& screens = Report::data()["screens"];
    ASSERT_GT(screens.size(), 10u);
    EXPECT_EQ(screens[0]["state"], "main");
    std::map<std::string, int> seen;
    std::map<std::string, int> next;  // state -> the states that followed it
    long longest = 0;
    std::string longestState;
    for (size_t i = 0; i < screens.size(); ++i) {
        const std::string s = screens[i]["state"];
        ++seen[s];
        const long from = screens[i]["frame"];
        const long to = i + 1 < screens.size() ? long(screens[i + 1]["frame"]) : h.framesRun();
        // Every screen but the run itself is left again within half a minute.
        if (s != "game" && to - from > longest) {
            longest = to - from;
            longestState = s;
        }
        if (i + 1 < screens.size()) ++next[s + ">" + std::string(screens[i + 1]["state"])];
    }
    EXPECT_LT(longest, 60 * 30) << longestState;
    EXPECT_EQ(seen["tutorial"], 1);  // the first play only
    EXPECT_GE(next["final>game"], 3) << "replays";
    EXPECT_GE(next["final>main"], 1) << "home";
    EXPECT_GE(next["main>game"], 1);
    EXPECT_GE(next["main>players"], 1) << "hangar visits";
    EXPECT_GE(next["revive>final"] + next["revive>game"], 1) << "revive offers";
    // The runs are all in the report; every one ended but perhaps the last.
    const auto& runs = Report::data()["runs"];
    ASSERT_GE(runs.size(), 5u);
    EXPECT_EQ(Report::data()["balance"], ShopController::Instance->shopData->totalAura);
    EXPECT_TRUE(Report::data()["alerts"].is_array());
    std::printf("screens %zu, runs %zu, balance %d, selected rocket %d\n", screens.size(),
                runs.size(), int(Report::data()["balance"]), int(Report::data()["selectedRocket"]));
}

}  // namespace
}  // namespace vm::test

namespace vm::test {
namespace {

// On a hangar visit the pilot unlocks the first locked rocket the wallet covers, through
// the hangar's own buttons and confirm box; the next run flies it.
TEST(ScreenPilot, HangarVisitUnlocksTheNextAffordableRocketAndFliesIt) {
    HarnessOptions o;
    o.seed = 11;
    o.startGame = false;
    o.pilot = "auto";
    GameHarness h(o);
    UIController& ui = *UIController::Instance;
    ASSERT_TRUE(h.RunUntil([&] { return ui.UIStateProperty() == UIState::players; }, 60 * 60 * 20));
    auto& shop = *ShopController::Instance;
    shop.shopData->totalAura = 450;  // Swift costs 400
    shop.UpdateAuraCount();
    ASSERT_TRUE(h.RunUntil([&] { return ui.UIStateProperty() == UIState::game; }, 60 * 60));
    EXPECT_EQ(shop.shopData->selectedRocket, 1);
    EXPECT_TRUE((*shop.rocketsData).items[1]->ifBought);
    EXPECT_EQ(shop.shopData->totalAura, 50);
    h.Frames(30);
    ASSERT_NE(h.rocket(), nullptr);
    EXPECT_EQ(h.rocket()->data.name, (*shop.rockets)[1].data.name);
}

}  // namespace
}  // namespace vm::test
