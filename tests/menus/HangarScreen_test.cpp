// The hangar and career screens in the real game, driven by touches at the buttons' centres
// from the home screen: what a player does to buy a rocket and fly it.
#include "ScreensFixture.h"
#include "progress/PlayerUpgradeManager.h"
#include "progress/ProgressController.h"
#include "run/GameController.h"
#include "run/PlayerMovement.h"

namespace vm::test {
namespace {

class HangarScreen : public Screens {
  protected:
    std::string TextOf(const std::string& path) {
        SceneObject* o = Find(path);
        EXPECT_NE(o, nullptr) << path;
        auto* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "";
    }
    const ShopData& shop() { return *ShopController::Instance->shopData; }
};

TEST_F(HangarScreen, BrowseUnlockAndFlyTheNewRocket) {
    ShopController::Instance->AddAuraAndSave(400);  // exactly Swift's price
    EXPECT_EQ(TextOf("Menus/main/Balance/Value"), "400");
    TapAndSettle("Menus/main/Hangar");
    ASSERT_TRUE(PanelShown(UIState::players));
    EXPECT_EQ(TextOf("Menus/players/Balance/Value"), "400");
    EXPECT_EQ(TextOf("Menus/players/Name"), "Ember");
    EXPECT_EQ(TextOf("Menus/players/Purchase/PurchaseText"), "Selected");

    // The previous-rocket button does not react on the first rocket.
    TapAndSettle("Menus/players/Previous");
    EXPECT_EQ(shop().selectedAnyRocket, 0);

    TapAndSettle("Menus/players/Next");
    EXPECT_EQ(TextOf("Menus/players/Name"), "Swift");
    EXPECT_EQ(TextOf("Menus/players/Purchase/PurchaseText"), "Unlock for");
    EXPECT_EQ(TextOf("Menus/players/Purchase/AuraNeeded"), "400");

    TapAndSettle("Menus/players/Purchase");
    h_->Seconds(0.5f);  // the box grows in
    ASSERT_EQ(Boxes("ConfirmMessage"), 1);
    TapAndSettle("Menus/ConfirmMessage/Holder/PositiveButton");
    h_->Seconds(0.5f);  // and shrinks away
    EXPECT_EQ(Boxes("ConfirmMessage"), 0);
    EXPECT_EQ(balance(), 0);
    EXPECT_EQ(shop().selectedRocket, 1);
    EXPECT_EQ(TextOf("Menus/players/Purchase/PurchaseText"), "Selected");
    EXPECT_EQ(TextOf("Menus/players/Balance/Value"), "0");
    EXPECT_EQ(TextOf("Menus/main/Balance/Value"), "0");

    // The career screen counts the new rocket; the next run flies it.
    TapAndSettle("Menus/players/Back");
    ASSERT_TRUE(PanelShown(UIState::main));
    TapAndSettle("Menus/main/Career");
    ASSERT_TRUE(PanelShown(UIState::progress));
    EXPECT_EQ(TextOf("Menus/progress/Rockets/Value"), "2");
    EXPECT_EQ(TextOf("Menus/progress/Rank"), "Trainee");
    TapAndSettle("Menus/progress/Back");
    Prefs::SetInt("FirstTime", 1);
    TapAndSettle("Menus/main/Play");
    ASSERT_TRUE(PanelShown(UIState::game));
    ASSERT_NE(h_->rocket(), nullptr);
    EXPECT_EQ(h_->rocket()->data.name, "Swift");
}

TEST_F(HangarScreen, OneAuraShortShowsNotEnoughAuraAboveTheHangar) {
    ShopController::Instance->AddAuraAndSave(399);
    TapAndSettle("Menus/main/Hangar");
    TapAndSettle("Menus/players/Next");
    TapAndSettle("Menus/players/Purchase");
    h_->Seconds(0.5f);
    TapAndSettle("Menus/ConfirmMessage/Holder/PositiveButton");
    h_->Seconds(0.5f);
    EXPECT_EQ(Boxes("AlertMessage"), 1);
    EXPECT_EQ(AlertText(), "Not Enough Aura");
    EXPECT_EQ(balance(), 399);
    EXPECT_EQ(shop().selectedRocket, 0);
    EXPECT_FALSE(ShopController::Instance->rocketsData->items[1]->ifBought);
    // The hangar waits under the box and is still there once it is closed.
    TapAndSettle("Menus/AlertMessage/Holder/OkButton");
    h_->Seconds(0.5f);
    EXPECT_EQ(Boxes("AlertMessage"), 0);
    EXPECT_TRUE(PanelShown(UIState::players));
}

TEST_F(HangarScreen, TheBrowsingPositionIsKeptBetweenVisits) {
    TapAndSettle("Menus/main/Hangar");
    TapAndSettle("Menus/players/Next");
    TapAndSettle("Menus/players/Next");
    EXPECT_EQ(TextOf("Menus/players/Name"), "Kestrel");
    TapAndSettle("Menus/players/Back");
    // Browsing is kept (the position is the wallet's), and the screen is refreshed on entry.
    TapAndSettle("Menus/main/Hangar");
    EXPECT_EQ(shop().selectedAnyRocket, 2);
    EXPECT_EQ(TextOf("Menus/players/Name"), "Kestrel");
    EXPECT_EQ(TextOf("Menus/players/Purchase/PurchaseText"), "Unlock for");
}

}  // namespace
}  // namespace vm::test
