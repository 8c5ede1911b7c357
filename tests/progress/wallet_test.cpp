/*
 * Checks the aura balance, the rocket count and the rocket selection through a shop controller
 * that starts from a save file written by the test. The balance goes into the file before the
 * world starts, so it reaches the shop by way of loading. A listener then records the announced
 * balances, which the tests compare with the value in memory, the saved file and the number of
 * cloud writes. The final test skips that set-up and works on a bare ShopData.
 */
#include <gtest/gtest.h>

#include "ProgressWorld.h"

using namespace vm;
using test::ProgressWorld;

namespace {

struct Wallet : ::testing::Test {
    ProgressWorld w;
    std::vector<int32_t> announced;
    // The listener is added after Start, so the list holds what the test's own calls announce and
    // nothing from start-up.
    void StartWithBalance(int32_t aura) {
        GameData g = test::SampleGame(5);
        g.shopData->totalAura = aura;
        ProgressWorld::Put(SaveDataController::savePath, EncodeGameData(g));
        w.Start();
        w.shop().OnAuraCountChanged.Add([this](int32_t v) { announced.push_back(v); });
    }
};

}  // namespace

TEST_F(Wallet, DeductExactBalance) {
    StartWithBalance(100);
    EXPECT_TRUE(w.shop().DeductAuraAndSave(100));
    EXPECT_EQ(w.shop().shopData->totalAura, 0);
    EXPECT_EQ(announced, std::vector<int32_t>{0});
    EXPECT_EQ(w.services->cloudWrites, 1);
    EXPECT_EQ(w.SavedFile()->game.shopData->totalAura, 0);
}

TEST_F(Wallet, DeductMoreThanTheBalance) {
    StartWithBalance(99);
    const auto before = Storage::Read(SaveDataController::savePath);
    EXPECT_FALSE(w.shop().DeductAuraAndSave(100));
    EXPECT_EQ(w.shop().shopData->totalAura, 99);
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(w.services->cloudWrites, 0);
    EXPECT_EQ(Storage::Read(SaveDataController::savePath), before);
}

TEST_F(Wallet, AddingZeroStillAnnouncesAndWrites) {
    StartWithBalance(7);
    // With the file removed, one found later must come from AddAuraAndSave(0); the old file would
    // have shown the same 7.
    Storage::Delete(SaveDataController::savePath);
    w.shop().AddAuraAndSave(0);
    EXPECT_EQ(announced, std::vector<int32_t>{7});
    EXPECT_EQ(w.services->cloudWrites, 1);
    ASSERT_TRUE(w.SavedFile());
    EXPECT_EQ(w.SavedFile()->game.shopData->totalAura, 7);
}

TEST_F(Wallet, EveryLabelFollowsTheBalance) {
    Text* a = w.NewText("a");
    Text* b = w.NewText("b");
    // Both labels are wired before the start, so they must show the loaded 40 before any change of
    // balance.
    w.scene->Find("AuraUpdater")->GetComponent<AuraUpdater>()->auraText = a;
    auto* second = w.scene->CreateObject("AuraUpdater2")->AddComponent<AuraUpdater>();
    second->auraText = b;
    StartWithBalance(40);
    EXPECT_EQ(a->text, "40");
    EXPECT_EQ(b->text, "40");
    w.shop().AddAuraAndSave(25);
    EXPECT_EQ(a->text, "65");
    EXPECT_EQ(b->text, "65");
    w.shop().DeductAuraAndSave(60);
    EXPECT_EQ(a->text, "5");
    EXPECT_EQ(b->text, "5");
    // A label that is gone is skipped, the others still follow.
    w.scene->DestroyImmediate(w.scene->Find("AuraUpdater2"));
    w.shop().AddAuraAndSave(1);
    EXPECT_EQ(a->text, "6");
}

TEST_F(Wallet, UnlockedRocketsCountSkipsAbsentEntries) {
    StartWithBalance(0);
    auto& items = w.shop().rocketsData->items;
    items.resize(4);
    items[0]->ifBought = true;
    items[1]->ifBought = false;
    items[2]->ifBought = true;
    // An empty entry has no ifBought to read, so the count must test the pointer first; entries 0
    // and 2 give 2.
    items[3].reset();
    EXPECT_EQ(w.shop().GetUnlockedRocketsCount(), 2);
}

TEST_F(Wallet, NormalisationIsNotClamped) {
    StartWithBalance(0);
    ShopController& s = w.shop();
    s.minSpeed = 20;
    s.maxSpeed = 40;
    s.minAgility = 0.4f;
    s.maxAgility = 0.8f;
    EXPECT_FLOAT_EQ(s.GetSpeedNormalized(20), 0);
    EXPECT_FLOAT_EQ(s.GetSpeedNormalized(40), 1);
    // (50 - 20) / (40 - 20) = 1.5, and 10 gives -10 / 20 = -0.5.
    EXPECT_FLOAT_EQ(s.GetSpeedNormalized(50), 1.5f);
    EXPECT_FLOAT_EQ(s.GetSpeedNormalized(10), -0.5f);
    EXPECT_FLOAT_EQ(s.GetAgilityNormalized(0.6f), 0.5f);
}

TEST_F(Wallet, SelectedRocketFallsBackToTheFirstWhenOutOfRange) {
    StartWithBalance(0);
    for (int32_t i : {0, 2, 4}) {
        w.shop().shopData->selectedRocket = i;
        EXPECT_EQ(w.shop().GetSelectedRocket(), &w.ctx->rockets[size_t(i)]);
        EXPECT_EQ(w.shop().GetSelectedRocketImage().uv.x, float(i));
    }
    // With five rockets, -1 and 5 are the nearest indexes outside the range.
    for (int32_t i : {-1, 5, 1000}) {
        w.shop().shopData->selectedRocket = i;
        EXPECT_EQ(w.shop().GetSelectedRocket(), &w.ctx->rockets[0]) << i;
    }
}

TEST(ShopDataOps, SelectionAndBalance) {
    ShopData s;
    s.Increment();
    s.Increment();
    s.Decrement();
    // Browsing goes 0, 1, 2, 1 and leaves selectedRocket alone until SelectCurrentRocket copies
    // the index over.
    EXPECT_EQ(s.selectedAnyRocket, 1);
    EXPECT_FALSE(s.IfRocketAlreadySelected());
    s.SelectCurrentRocket();
    EXPECT_TRUE(s.IfRocketAlreadySelected());
    EXPECT_EQ(s.selectedRocket, 1);
    s.AddAura(5);
    // The refused 6 must leave the 5 in place, or the next deduction would fail.
    EXPECT_FALSE(s.DeductAura(6));
    EXPECT_TRUE(s.DeductAura(5));
    EXPECT_EQ(s.totalAura, 0);
}
