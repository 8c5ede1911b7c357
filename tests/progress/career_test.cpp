/*
 * Checks how finished runs are folded into the career record and how that record reaches the
 * screen, the services and the save file. The first tests drive a bare ProgressData. The later
 * ones build a ProgressWorld, give it labels or a save, and only then call Start.
 */
#include <gtest/gtest.h>

#include "ProgressWorld.h"

using namespace vm;
using test::ProgressWorld;

TEST(Career, RankThresholdsBelongToTheHigherRank) {
    // Ranks are tried at their edges: 19999 is still Trainee, 20000 is Recruit. 120000 stays
    // Engineer because the last step comes at 1200000.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Trainee"},      {19999, "Trainee"},   {20000, "Recruit"},    {59999, "Recruit"},
        {60000, "Engineer"}, {120000, "Engineer"}, {1199999, "Engineer"}, {1200000, "Commander"},
    };
    for (auto [distance, rank] : cases) {
        ProgressData p;
        p.totalDistance = distance;
        EXPECT_STREQ(p.GetRank(), rank) << distance;
    }
}

TEST(Career, UpdateDataFoldsARun) {
    ProgressData p;
    // First run scoring 0 on a fresh record is a new best.
    EXPECT_TRUE(p.UpdateData(PerGameData{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p, (ProgressData{0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(p.UpdateData(PerGameData{500, 300, 2, 10, 1, 3}));
    // Equal to the best: still a new best, the best unchanged.
    EXPECT_TRUE(p.UpdateData(PerGameData{500, 200, 0, 0, 0, 0}));
    EXPECT_EQ(p.bestScore, 500);
    // Lower score but longer: not a best, the best distance still rises.
    EXPECT_FALSE(p.UpdateData(PerGameData{499, 900, 1, 5, 2, 4}));
    // The scores add up to 0 + 500 + 500 + 499 = 1499 and the distances to 0 + 300 + 200 + 900 =
    // 1400.
    EXPECT_EQ(p, (ProgressData{500, 900, 4, 1499, 1400, 3, 15, 3, 7}));
}

TEST(Career, TotalsAreNotCappedAndWrapInsteadOfOverflowing) {
    ProgressData p;
    p.totalScore = 2147483000;
    p.UpdateData(PerGameData{1000, 0, 0, 0, 0, 0});
    // The sum 2147484000 is above the int32 limit of 2147483647, so it comes out as -2147483296.
    EXPECT_EQ(p.totalScore, int32_t(2147483000u + 1000u));
}

TEST(Career, UpdateProgressReportsCareerValuesRewritesTextsAndSaves) {
    ProgressWorld w;
    Text* best = w.NewText("best");
    Text* dist = w.NewText("dist");
    Text* bestDist = w.NewText("bestDist");
    Text* games = w.NewText("games");
    Text* near = w.NewText("near");
    w.career().bestScoreText = best;
    w.career().totalDistanceText = dist;
    w.career().bestDistanceTravelledText = bestDist;
    w.career().gamesPlayedText = games;
    w.career().nearDeathText = near;
    w.Start();
    EXPECT_TRUE(w.career().UpdateProgress(PerGameData{400, 300, 1, 5, 0, 2}));
    EXPECT_FALSE(w.career().UpdateProgress(PerGameData{350, 500, 0, 1, 0, 1}));
    using R = std::vector<std::pair<std::string, int32_t>>;
    // Career values go out, not the run's own: the second run scores 350 over 500 m, yet 400 and
    // 300 + 500 = 800 are reported.
    EXPECT_EQ(w.services->reports,
              (R{{"bestScore", 400}, {"distance", 300}, {"bestScore", 400}, {"distance", 800}}));
    EXPECT_EQ(best->text, "400");
    EXPECT_EQ(dist->text, "800 m");
    EXPECT_EQ(bestDist->text, "500 m");
    EXPECT_EQ(games->text, "2");
    EXPECT_EQ(near->text, "3");
    EXPECT_EQ(w.services->cloudWrites, 2);
    EXPECT_EQ(w.SavedFile()->game.progressData->totalDistance, 800);
}

TEST(Career, ScreenShowsTheSelectedRocketAndSkipsMissingLabels) {
    ProgressWorld w;
    GameData g = test::SampleGame(5);
    g.shopData->selectedRocket = 3;
    // The file has to be in place before Start, where the save is loaded.
    ProgressWorld::Put(SaveDataController::savePath, EncodeGameData(g));
    auto* image = w.scene->CreateObject("picture")->AddComponent<Image>();
    w.career().selectedRocket = image;
    w.Start();  // no labels assigned: nothing to set, nothing breaks
    EXPECT_EQ(image->sprite.uv.x, 3.f);
}
