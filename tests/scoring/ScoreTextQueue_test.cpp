/*
 * Checks how score labels merge, share one hold timer and fade. A label fades in over 0.5 s; the
 * first event of a burst sets the hold to 3 s, a new kind adds 2 s to it, and a repeat sets it to
 * 2 s from now. When the hold is over the labels fade out together in 0.5 s and the timer is
 * cleared. The timer belongs to ScoreText itself and not to a queue, so it lives on when a run is
 * reset.
 */
#include <gtest/gtest.h>

#include "ScoringFixture.h"

namespace vm::test {
namespace {

// Label timelines. Events go in between frames; the head-up display advances the labels
// once per 1/60 s frame. `At(s)` runs frames until s seconds after the first event.
class LabelTimeline : public ScoringFixture {
  protected:
    // Seconds are rounded to the nearest frame, so 3.45 s is frame 207 and 3.55 s is frame 213.
    // The time is absolute: a target already reached runs nothing.
    void At(float seconds) {
        const int target = static_cast<int>(seconds * 60.f + 0.5f);
        while (frame_ < target) {
            Frames(1);
            ++frame_;
        }
    }
    // Runs until no label is left; the frame (counted from the first event) it happened.
    int FrameAllGone(int limit = 2000) {
        // The limit ends the loop when a label does not go away, so the test fails instead of
        // hanging.
        while (LiveLabels() > 0 && frame_ < limit) {
            Frames(1);
            ++frame_;
        }
        return frame_;
    }
    // Counts the frames run through At and FrameAllGone; a direct call of Frames leaves it
    // unchanged.
    int frame_ = 0;
};

TEST_F(LabelTimeline, OneEventFadesInHoldsFadesOutAndIsGoneJustAfter3_5s) {
    score->AuraUpdate(1);
    EXPECT_FLOAT_EQ(AlphaOf(0), 0.f) << "created invisible";
    EXPECT_FLOAT_EQ(ScoreText::holdTime, 3.f);
    At(0.25f);
    EXPECT_NEAR(AlphaOf(0), 0.5f, 1e-3);
    At(0.5f);
    EXPECT_NEAR(AlphaOf(0), 1.f, 1e-4);
    At(2.95f);
    EXPECT_FLOAT_EQ(AlphaOf(0), 1.f);
    At(3.25f);
    // Halfway through the fade-out; the tolerance covers one frame's step, (1/60) / 0.5 = 0.033.
    EXPECT_NEAR(AlphaOf(0), 0.5f, 0.04f);
    At(3.45f);
    EXPECT_EQ(LiveLabels(), 1u);
    const int gone = FrameAllGone();
    EXPECT_GE(gone, 210);  // 3.5 s
    EXPECT_LE(gone, 211);
    // With the last label gone the timer is cleared, so a later event starts a fresh 3 s.
    EXPECT_FALSE(ScoreText::holdTimeIntialized);
    EXPECT_FLOAT_EQ(ScoreText::holdTime, 0.f);
    EXPECT_TRUE(score->textQueue->texts.empty());
    Frames(1);
    EXPECT_TRUE(container->transform().children().empty()) << "label objects destroyed";
}

TEST_F(LabelTimeline, SecondKindOneSecondLaterHoldsBothUntil5s) {
    score->AuraUpdate(1);
    At(1.f);
    score->MissileUpdate();
    // The first event's 3 s plus 2 s for the new kind; both labels share this end, whatever their
    // age.
    EXPECT_NEAR(ScoreText::holdTime, 5.f, 1e-5);
    EXPECT_EQ(LabelTexts(), (std::vector<std::string>{"1 x aura", "1 x missile"}));
    At(4.9f);
    EXPECT_FLOAT_EQ(AlphaOf(0), 1.f);
    EXPECT_FLOAT_EQ(AlphaOf(1), 1.f);
    At(5.25f);
    EXPECT_NEAR(AlphaOf(0), AlphaOf(1), 1e-6) << "they fade out together";
    At(5.45f);
    EXPECT_EQ(LiveLabels(), 2u);
    At(5.55f);
    EXPECT_EQ(LiveLabels(), 0u);
}

TEST_F(LabelTimeline, RepeatsMergeIntoOneCountedLabel) {
    score->AuraUpdate(1);
    At(1.f);
    score->AuraUpdate(1);
    At(2.f);
    score->AuraUpdate(1);
    EXPECT_EQ(LabelTexts(), std::vector<std::string>{"3 x aura"});
    EXPECT_EQ(score->textQueue->texts.front().count, 3);
    // The repeat at 2 s holds until 2 + 2 = 4 s, so the label is gone just after 4.5 s.
    EXPECT_NEAR(ScoreText::holdTime, 4.f, 1e-4);
    At(4.45f);
    EXPECT_EQ(LiveLabels(), 1u);
    At(4.55f);
    EXPECT_EQ(LiveLabels(), 0u);
}

TEST_F(LabelTimeline, RepeatReplacesALongerHold) {
    score->AuraUpdate(1);
    At(0.5f);
    score->MissileUpdate();
    EXPECT_NEAR(ScoreText::holdTime, 5.f, 1e-5);
    At(1.f);
    score->AuraUpdate(1);
    EXPECT_EQ(LabelTexts(), (std::vector<std::string>{"2 x aura", "1 x missile"}));
    // The repeat at 1 s sets the hold to 1 + 2 = 3, which cuts the 5 s short for both labels.
    EXPECT_NEAR(ScoreText::holdTime, 3.f, 1e-4);
    At(3.45f);
    EXPECT_EQ(LiveLabels(), 2u);
    At(3.55f);
    EXPECT_EQ(LiveLabels(), 0u);
}

TEST_F(LabelTimeline, NewLabelDuringFadeOutMovesHoldForwardAndAllFadeBackIn) {
    score->AuraUpdate(1);
    At(3.25f);
    const float fading = AlphaOf(0);
    ASSERT_LT(fading, 0.9f);
    ASSERT_GT(fading, 0.1f);
    score->RockUpdate();
    // The 2 s go on the old hold of 3 and not on the present time of 3.25, which gives 5.
    EXPECT_NEAR(ScoreText::holdTime, 5.f, 1e-5);
    At(3.25f + 1.f / 60.f);
    EXPECT_NEAR(AlphaOf(0), fading + (1.f / 60.f) / 0.5f, 1e-4) << "from its own alpha";
    EXPECT_NEAR(AlphaOf(1), (1.f / 60.f) / 0.5f, 1e-4);
    At(4.f);
    EXPECT_FLOAT_EQ(AlphaOf(0), 1.f);
    EXPECT_NEAR(AlphaOf(1), 1.f, 1e-3);
    At(5.45f);
    EXPECT_EQ(LiveLabels(), 2u);
    At(5.55f);
    EXPECT_EQ(LiveLabels(), 0u);
}

TEST_F(LabelTimeline, NewLabelWhoseHoldIsAlreadyPastStaysInvisibleAndGoesWithTheOthers) {
    score->AuraUpdate(1);
    At(3.25f);
    // Put the timer by hand where a new label's extra 2 s still end before now.
    ScoreText::holdTime = 1.f;
    score->RockUpdate();
    // 1 + 2 = 3 lies behind the present 3.25, so the fade-out is not turned round.
    ASSERT_LT(ScoreText::holdTime, ScoreText::currentTime);
    At(3.4f);
    EXPECT_FLOAT_EQ(AlphaOf(1), 0.f);
    EXPECT_LT(AlphaOf(0), 0.5f) << "the old label goes on fading out";
    At(3.45f);
    EXPECT_EQ(LiveLabels(), 2u);
    At(3.55f);
    EXPECT_EQ(LiveLabels(), 0u);
    EXPECT_FALSE(ScoreText::holdTimeIntialized);
}

TEST_F(LabelTimeline, BurstCutOffByANewRunCarriesIntoTheNextRun) {
    score->AuraUpdate(1);
    At(1.f);
    score->ResetRun();
    Frames(30);  // no labels: the timer stands still
    EXPECT_TRUE(ScoreText::holdTimeIntialized);
    EXPECT_NEAR(ScoreText::currentTime, 1.f, 1e-4);
    score->MissileUpdate();
    EXPECT_NEAR(ScoreText::holdTime, 5.f, 1e-5) << "2 s on the old hold, not a fresh 3 s";
    EXPECT_EQ(LabelTexts(), std::vector<std::string>{"1 x missile"});
    // The old timeline goes on: gone just after 5.5 s of it, 4.5 s after this event.
    frame_ = 60;
    At(5.45f);
    EXPECT_EQ(LiveLabels(), 1u);
    At(5.55f);
    EXPECT_EQ(LiveLabels(), 0u);
}

TEST_F(LabelTimeline, MergingIsByExactText) {
    // A queue of its own, so its entries can be checked apart from the score keeper's.
    ScoreTextQueue q;
    q.Add("aura", label, *container);
    // Differs just in the case of its first letter, which is enough for a separate entry.
    q.Add("Aura", label, *container);
    q.Add("aura", label, *container);
    ASSERT_EQ(q.texts.size(), 2u);
    EXPECT_EQ(q.texts[0].count, 2);
    EXPECT_EQ(q.texts[0].textObj->text, "2 x aura");
    EXPECT_EQ(q.texts[1].textObj->text, "1 x Aura");
    q.Clear();
    EXPECT_EQ(q.texts.size(), 2u) << "Clear leaves the entries to the caller";
    EXPECT_EQ(LiveLabels(), 0u);
}

}  // namespace
}  // namespace vm::test
