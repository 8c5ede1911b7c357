#pragma once
// The rocket hangar: browses the rockets one at a time, compares the shown rocket with the
// flown one on two stat bars, selects a bought rocket and unlocks a locked one for its
// price. It keeps no state: the browsing position and the selection live in the wallet.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/math/Color.h"
#include "platform/ui/UI.h"

namespace vm {

class PlayerUpgradeManager : public Component {
  public:
    static inline Ref<PlayerUpgradeManager> Instance;

    static constexpr const char* kComingSoon = "New spaceships coming soon...";
    static constexpr const char* kNotEnoughAura = "Not Enough Aura";
    // The label keeps this size in every state of the button.
    static constexpr float kPurchaseTextWidth = 135, kPurchaseTextHeight = 50;

    // Editor-set.
    Ref<SceneObject> canvas;  // parent of the boxes the screen opens
    Ref<SceneObject> speed;   // with a ProgressBarController
    Ref<SceneObject> agility;
    Ref<SceneObject> purchaseBtn;           // with a Button
    Ref<SceneObject> purchaseBtnContainer;  // "AuraIcon", "AuraNeeded", "PurchaseText"
    Ref<SceneObject> lockedPanel;
    Ref<Image> playerPlaceHolder;
    Ref<Text> playerName, playerDesc;
    const Template* alertBoxTemplate = nullptr;
    const Template* confirmBoxTemplate = nullptr;
    Ref<SceneObject> playerLeftNavigator, playerRightNavigator;

    void Awake() override;
    void Start() override { UpdateData(); }
    void OnDestroy() override;

    void UpdateData();
    void UpdateLockStatus();
    void UpdateStat();
    void UpdatePlayerNavigator();
    void NextPlayer();
    void PreviousPlayer();
    void OnRocketPurchaseClicked();
    void UnlockCurrentPlayer();

    // "#RRGGBB" or "#RRGGBBAA"; false (and `out` untouched) for anything else.
    static bool ParseHtmlColor(std::string_view html, Color& out);
    // Up to 7 significant digits, trailing zeros dropped, "-" for negative values.
    static std::string FormatGeneral(double value);
    // A float as the decimal it was written as (its 7 significant digits).
    static double AsWritten(float value);

  private:
    void ShowAlert(const char* message);
};

}  // namespace vm
