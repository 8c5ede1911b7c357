/*
 * Checks how a run's events become a score, a record and on-screen labels. Events go straight into
 * the score keeper; the secondary score and the labels answer at once, while the final score keeps
 * its old value until UpdateFinalScore adds the truncated distance to the points. The tests on the
 * shared fixture begin after one frame, when the label queue exists; the last test builds its own
 * scene to stay before that frame.
 */
#include <gtest/gtest.h>

#include "ScoringFixture.h"
#include "platform/core/Log.h"
#include "services/ShareManager.h"
#include "support/FakeServices.h"

namespace vm::test {
namespace {

using ScoreControllerTest = ScoringFixture;

TEST_F(ScoreControllerTest, WorkedExampleScores1664) {
    score->DistanceUpdate(1234.f);
    for (int i = 0; i < 2; ++i) score->MissileUpdate();
    score->AuraUpdate(15);
    for (int i = 0; i < 3; ++i) score->RockUpdate();
    for (int i = 0; i < 4; ++i) score->NearDeathUpdate(1);

    // A missile is worth 50, an aura 10, a rock 20 and a near death 30, so the sum is 2 x 50 + 15
    // x 10 + 3 x 20 + 4 x 30 = 430. The distance of 1234 on top gives the 1664 below.
    EXPECT_EQ(score->ReturnSecondaryScore(), 100 + 150 + 60 + 120);
    EXPECT_EQ(score->data.finalScore, 0) << "fixed only at the end of the run";
    score->UpdateFinalScore();
    const PerGameData& r = score->record();
    EXPECT_EQ(r.finalScore, 1664);
    EXPECT_EQ(r.distanceTravelled, 1234);
    EXPECT_EQ(r.missilesDodged, 2);
    EXPECT_EQ(r.auraCollected, 15);
    EXPECT_EQ(r.rockSmashed, 3);
    EXPECT_EQ(r.nearDeath, 4);
    // Labels stand in the order in which their kinds first happened and count calls, so the one
    // AuraUpdate(15) shows 1.
    EXPECT_EQ(LabelTexts(), (std::vector<std::string>{"2 x missile", "1 x aura", "3 x rock smashed",
                                                      "4 x near death"}));
}

// The conversion drops the fraction, so -3.7 is stored as -3 where rounding down would give -4. A
// new distance replaces the stored one, which lets one keeper serve the cases in turn.
TEST_F(ScoreControllerTest, DistanceIsTruncatedTowardZero) {
    const struct {
        float x;
        int stored;
    } cases[] = {{999.9f, 999}, {0.99f, 0}, {1234.5f, 1234}, {-0.5f, 0}, {-3.7f, -3}, {7.f, 7}};
    for (const auto& c : cases) {
        score->DistanceUpdate(c.x);
        EXPECT_EQ(score->ReturnDistanceTravelled(), c.stored) << "x = " << c.x;
    }
}

// The label counts calls and not their sign: -1 then +1 brings the record back to 0 while the text
// goes from 1 to 2.
TEST_F(ScoreControllerTest, CrashSubtractsANearDeathAndStillShowsALabel) {
    score->NearDeathUpdate(-1);
    EXPECT_EQ(score->data.nearDeath, -1);
    EXPECT_EQ(score->ReturnSecondaryScore(), -30);
    EXPECT_EQ(LabelTexts(), std::vector<std::string>{"1 x near death"});
    score->NearDeathUpdate(1);
    EXPECT_EQ(score->data.nearDeath, 0);
    EXPECT_EQ(LabelTexts(), std::vector<std::string>{"2 x near death"});
}

TEST_F(ScoreControllerTest, AuraCountsTheValueButLabelsOneEvent) {
    score->AuraUpdate(5);
    EXPECT_EQ(score->data.auraCollected, 5);
    EXPECT_EQ(LabelTexts(), std::vector<std::string>{"1 x aura"});
}

TEST_F(ScoreControllerTest, ResetRunClearsLabelsAndRecord) {
    score->DistanceUpdate(50.f);
    score->MissileUpdate();
    // Set by hand, since nothing has fixed a score yet and a 0 would not show whether the reset
    // clears it.
    score->data.finalScore = 99;
    Frames(1);
    ASSERT_EQ(LiveLabels(), 1u);
    // Kept for comparing addresses; it must not be dereferenced once ResetRun has replaced the
    // queue.
    ScoreTextQueue* old = score->textQueue.get();

    score->ResetRun();
    EXPECT_EQ(LiveLabels(), 0u) << "old labels destroyed";
    ASSERT_NE(score->textQueue, nullptr);
    EXPECT_NE(score->textQueue.get(), old);
    EXPECT_TRUE(score->textQueue->texts.empty());
    const PerGameData& r = score->record();
    EXPECT_EQ(r.finalScore + r.distanceTravelled + r.missilesDodged + r.auraCollected +
                  r.rockSmashed + r.nearDeath,
              0);
    // Destroyed labels are just marked at first; they leave the container during the next frame.
    Frames(1);
    EXPECT_TRUE(container->transform().children().empty());
}

// The final score is worked out anew from the record, 10 + 1 x 10 = 20; adding to the old value
// would give 40 the second time.
TEST_F(ScoreControllerTest, UpdateFinalScoreTwiceKeepsTheSameScore) {
    score->DistanceUpdate(10.f);
    score->AuraUpdate(1);
    score->UpdateFinalScore();
    score->UpdateFinalScore();
    EXPECT_EQ(score->data.finalScore, 20);
}

TEST_F(ScoreControllerTest, ShareFinalScorePassesTheFinalScore) {
    test::FakeServices services;
    auto* share = scene.CreateObject("ShareManager")->AddComponent<ShareManager>();
    share->STORE_LINK = "https://example.invalid/velmora";
    score->DistanceUpdate(0.f);
    score->UpdateFinalScore();
    LogCapture log;
    score->ShareFinalScore();
    ASSERT_EQ(services.system.shares.size(), 1u);
    EXPECT_EQ(services.system.shares[0].text,
              "I have a score of 0\n\nVelmora\nCheck it out now! Download the "
              "game on Play Store\nhttps://example.invalid/velmora");
    EXPECT_TRUE(log.Contains("Share Btn Clicked!"));
}

// Before its first frame the keeper has no label list: the distance still reads, events
// still count, and nothing is shown.
TEST(ScoreControllerBeforeStart, CountsWithoutALabelList) {
    // No frame is run in this test, since the first one would run Start and create the queue.
    Time::Reset();
    Scene scene;
    Template label{"label", [](SceneObject& o) { o.AddComponent<Text>(); }};
    SceneObject* container = scene.CreateObject("labels");
    auto* score = scene.CreateObject("score")->AddComponent<ScoreController>();
    score->labelTemplate = &label;
    score->parent = container;
    ASSERT_EQ(score->textQueue, nullptr);
    score->DistanceUpdate(12.5f);
    EXPECT_EQ(score->ReturnDistanceTravelled(), 12);
    score->MissileUpdate();
    EXPECT_EQ(score->data.missilesDodged, 1);
    EXPECT_TRUE(container->transform().children().empty());
}

}  // namespace
}  // namespace vm::test
