// Two installations sharing one saved-games folder, as two phones share an account: runs
// played on A, then on B, then on A again all end up in the save of both.
#include <gtest/gtest.h>

#include <filesystem>

#include "menus/UIController.h"
#include "platform/core/Log.h"
#include "progress/SaveDataController.h"
#include "run/PlayerMovement.h"
#include "scoring/ScoreController.h"
#include "support/GameHarness.h"
#include "support/TempDir.h"

namespace vm::test {
namespace {

struct Run {
    float distance;
    int auras;
};

// One session of the game on the installation in `data`: it starts, signs in and reads
// the cloud, plays the runs to their final screens, and waits for the cloud writes.
ProgressData Session(const std::string& data, const std::string& cloud, const std::string& mode,
                     const std::vector<Run>& runs, int32_t* wallet) {
    HarnessOptions o;
    o.startGame = false;
    o.dataDir = data;
    o.app.cloudDir = cloud;
    o.app.services = mode;
    GameHarness h(o);
    const float wait = mode == "slow" ? 12.f : 1.f;  // every answer is late when slow
    h.Seconds(wait);
    for (const Run& r : runs) {
        UIController::Instance->StartGameSkippingTutorial();
        h.Seconds(1);
        EXPECT_TRUE(h.rocket());
        if (!h.rocket()) break;
        auto* score = ScoreController::Instance.Get();
        score->DistanceUpdate(r.distance);
        for (int i = 0; i < r.auras; ++i) score->AuraUpdate(1);
        h.rocket()->DestroyPlayer();
        h.Seconds(wait);
        EXPECT_EQ(UIController::Instance->UIStateProperty(), UIState::final);
        UIController::Instance->GoToHomeFinalScore();
        h.Seconds(1);
    }
    const auto& d = *SaveDataController::Instance->data;
    *wallet = d.shopData->totalAura;
    return *d.progressData;
}

TEST(CloudSync, RunsOnTwoInstallationsSharingACloudAreAllKept) {
    for (const std::string mode : {"default", "slow"}) {
        SCOPED_TRACE(mode);
        TempDir root;
        const std::string a = root.File("a"), b = root.File("b"), cloud = root.File("cloud");
        for (const auto& d : {a, b, cloud}) std::filesystem::create_directories(d);
        int32_t wallet = 0;

        ProgressData p = Session(a, cloud, mode, {{300, 5}}, &wallet);
        EXPECT_EQ(p.gamesPlayed, 1);
        EXPECT_EQ(wallet, 5);
        p = Session(b, cloud, mode, {{400, 7}}, &wallet);
        EXPECT_EQ(p.gamesPlayed, 2);  // A's run came with the cloud copy
        EXPECT_EQ(p.totalDistance, 700);
        EXPECT_EQ(wallet, 12);
        p = Session(a, cloud, mode, {{500, 2}, {250, 1}}, &wallet);
        EXPECT_EQ(p.gamesPlayed, 4);
        EXPECT_EQ(p.totalDistance, 1450);
        EXPECT_EQ(p.bestDistanceTravelled, 500);
        EXPECT_EQ(p.auraCollected, 15);
        EXPECT_EQ(wallet, 15);
        // B starts again and finds everything.
        p = Session(b, cloud, mode, {}, &wallet);
        EXPECT_EQ(p.gamesPlayed, 4);
        EXPECT_EQ(p.totalDistance, 1450);
        EXPECT_EQ(wallet, 15);
    }
}

}  // namespace
}  // namespace vm::test
