#include <gtest/gtest.h>

#include "ScoringFixture.h"

namespace vm::test {
namespace {

using HeadUpDisplay = ScoringFixture;

TEST_F(HeadUpDisplay, StartsAtZeroWithoutASpace) {
    EXPECT_EQ(primary->text, "0m");
    EXPECT_EQ(secondary->text, "0");
    EXPECT_FLOAT_EQ(hud->prevScore, 0.f);
}

TEST_F(HeadUpDisplay, RedrawsOnlyPastThreeMetresAndTheScoreOnlyWithIt) {
    const struct {
        float x;
        bool missile;  // a missile explodes before this frame
        const char* distance;
        const char* secondary;
    } steps[] = {
        {3.f, false, "0m", "0"},   // exactly +3: no redraw
        {3.9f, false, "0m", "0"},  // truncated to 3
        {4.f, false, "4 m", "0"},  // the first redraw brings the space
        {6.f, true, "4 m", "0"},   // a score event waits for the next redraw
        {7.f, false, "4 m", "0"},  // +3 from 4
        {8.f, false, "8 m", "50"},     {125.f, false, "125 m", "50"},
        {125.f, false, "125 m", "50"},  // the rocket is gone: nothing more to draw
    };
    for (const auto& s : steps) {
        if (s.missile) score->MissileUpdate();
        score->DistanceUpdate(s.x);
        Frames(1);
        EXPECT_EQ(primary->text, s.distance) << "x = " << s.x;
        EXPECT_EQ(secondary->text, s.secondary) << "x = " << s.x;
    }
}

TEST_F(HeadUpDisplay, InitResetsForTheNextRun) {
    score->AuraUpdate(3);
    score->DistanceUpdate(500.f);
    Frames(1);
    ASSERT_EQ(primary->text, "500 m");
    score->ResetRun();
    hud->Init();
    EXPECT_EQ(primary->text, "0m");
    EXPECT_EQ(secondary->text, "0");
    score->DistanceUpdate(4.f);
    Frames(1);
    EXPECT_EQ(primary->text, "4 m") << "redraws again from 0, not from 500";
}

// The copy lives until the end of its first frame; the labels must still move on once.
TEST_F(HeadUpDisplay, SecondCopyDoesNotAdvanceTheLabelsInItsOneFrame) {
    score->AuraUpdate(1);
    Frames(1);
    const float oneFrame = AlphaOf(0);
    ASSERT_GT(oneFrame, 0.f);
    scene.CreateObject("InGameUI2")->AddComponent<InGameUIController>();
    Frames(1);
    EXPECT_NEAR(AlphaOf(0), 2 * oneFrame, 1e-5f);
    EXPECT_NEAR(ScoreText::currentTime, 2 * kDt, 1e-5f);
}

}  // namespace
}  // namespace vm::test
