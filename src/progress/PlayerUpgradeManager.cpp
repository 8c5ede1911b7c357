/*
 * Drives the screen where rockets are browsed, compared, selected and unlocked. The wallet record
 * holds the two indices behind it: selectedAnyRocket is the rocket on show, selectedRocket the one
 * in use. Actions change that shared record first and then call UpdateData, which redraws from it.
 * The shop is looked up again on each call instead of being kept, so a replaced record is picked
 * up the next time. Browsing does not save by itself; selecting and unlocking do.
 */
#include "PlayerUpgradeManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ProgressBarController.h"
#include "SaveDataController.h"
#include "ShopController.h"
#include "menus/AlertMessageController.h"
#include "menus/ConfirmMessageController.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "services/IStoreServices.h"

namespace vm {

namespace {

struct ButtonLook {
    const char* normal;
    const char* highlighted;
    const char* label;
};
constexpr ButtonLook kSelect{"#191D32", "#151829", "Select"};
constexpr ButtonLook kSelected{"#1CC021", "#179E1C", "Selected"};
constexpr ButtonLook kUnlock{"#F67A61", "#F55D3E", "Unlock for"};

// The shown rocket: its saved entry and its template, or nulls when either is missing.
struct Shown {
    ShopController* shop = nullptr;
    ShopData* shopData = nullptr;
    RocketSaveData* entry = nullptr;
    const RocketTemplate* rocket = nullptr;
    int32_t index = -1;
};

// Fills the fields in order and returns at the first gap, so a non-null rocket or entry proves
// that the shop, its wallet and its templates are there; callers test only that one field. The
// entry can be null beside a valid rocket when the saved list is shorter than the templates or
// holds an absent item. The pointers lead into the shop's own data, so use them within the call
// and do not store them.
Shown FindShown() {
    Shown s;
    s.shop = ShopController::Instance.Get();
    if (!s.shop || !s.shop->shopData || !s.shop->rockets) return s;
    s.shopData = s.shop->shopData.get();
    const int32_t i = s.shopData->selectedAnyRocket;
    if (i < 0 || size_t(i) >= s.shop->rockets->size()) return s;
    s.index = i;
    s.rocket = &(*s.shop->rockets)[size_t(i)];
    if (auto& list = s.shop->rocketsData; list && size_t(i) < list->items.size())
        if (auto& e = list->items[size_t(i)]) s.entry = &*e;
    return s;
}

int32_t TemplateCount() {
    auto* shop = ShopController::Instance.Get();
    return shop && shop->rockets ? int32_t(shop->rockets->size()) : 0;
}

void WriteSave() {
    if (auto* store = SaveDataController::Instance.Get()) store->WriteGameData();
}

Selectable* SelectableOf(const Ref<SceneObject>& obj) {
    auto* o = obj.Get();
    return o ? o->GetComponent<Selectable>() : nullptr;
}

}  // namespace

bool PlayerUpgradeManager::ParseHtmlColor(std::string_view html, Color& out) {
    if (html.empty() || html[0] != '#' || (html.size() != 7 && html.size() != 9)) return false;
    // Alpha stays 255 for the seven-character form. "#F67A61" gives 246, 122, 97, 255. The output
    // is written only on success, so a bad digit leaves the caller's colour as it was.
    uint32_t v[4] = {0, 0, 0, 255};
    for (size_t c = 0; c * 2 + 1 < html.size(); ++c) {
        uint32_t byte = 0;
        for (size_t k = 1 + c * 2; k < 3 + c * 2; ++k) {
            const char ch = html[k];
            uint32_t d;
            if (ch >= '0' && ch <= '9')
                d = uint32_t(ch - '0');
            else if (ch >= 'a' && ch <= 'f')
                d = uint32_t(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F')
                d = uint32_t(ch - 'A' + 10);
            else
                return false;
            byte = byte * 16 + d;
        }
        v[c] = byte;
    }
    out = Color{v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
    return true;
}

// Prints up to seven significant digits without trailing zeros: 234.0 becomes "234" and 87.5 stays
// "87.5". From 1e7 upwards the format switches to an exponent.
std::string PlayerUpgradeManager::FormatGeneral(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", value);
    // A difference that rounds to nothing prints as "0", never "-0".
    if (buf[0] == '-' && std::strtod(buf, nullptr) == 0) return buf + 1;
    return buf;
}

// A float 0.65 widened to double is slightly off 0.65. Printing it to seven digits and parsing the
// text gives the double nearest to 0.65, so the error does not reach later sums.
double PlayerUpgradeManager::AsWritten(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", double(value));
    return std::strtod(buf, nullptr);
}

void PlayerUpgradeManager::Awake() {
    // The first manager stays; a later one destroys its own object and never becomes the instance.
    if (Instance && Instance.Get() != this) {
        scene().Destroy(&gameObject());
        return;
    }
    Instance = Ref<PlayerUpgradeManager>(this);
}

void PlayerUpgradeManager::OnDestroy() {
    // A duplicate being destroyed must not clear the reference to the manager that stays.
    if (Instance.Get() == this) Instance.Reset();
}

void PlayerUpgradeManager::UpdateData() {
    const Shown s = FindShown();
    if (!s.rocket) return;
    if (s.entry) {
        if (auto* t = playerName.Get()) t->text = s.entry->name;
        if (auto* t = playerDesc.Get()) t->text = s.entry->description;
    }
    if (auto* img = playerPlaceHolder.Get()) {
        img->sprite = s.rocket->sprite;
        img->color = s.rocket->tint;
    }
    UpdateLockStatus();
    UpdateStat();
    UpdatePlayerNavigator();
}

void PlayerUpgradeManager::UpdateLockStatus() {
    const Shown s = FindShown();
    if (!s.entry) return;
    const bool bought = s.entry->ifBought;
    if (auto* p = lockedPanel.Get()) p->SetActive(!bought);
    // Ownership is tested first, so a rocket that is not bought shows the unlock look whatever the
    // selection is.
    const ButtonLook& look =
        !bought ? kUnlock : (s.shopData->IfRocketAlreadySelected() ? kSelected : kSelect);
    if (auto* btn = SelectableOf(purchaseBtn)) {
        Color normal, highlighted;
        ParseHtmlColor(look.normal, normal);
        ParseHtmlColor(look.highlighted, highlighted);
        // Pressed and selected share the normal colour, so of these states only hovering looks
        // different. The button fades to the new colours in its own Update.
        btn->colors.normalColor = normal;
        btn->colors.pressedColor = normal;
        btn->colors.selectedColor = normal;
        btn->colors.highlightedColor = highlighted;
    }
    SceneObject* box = purchaseBtnContainer.Get();
    if (!box) return;
    if (SceneObject* label = box->Find("PurchaseText")) {
        if (auto* t = label->GetComponent<Text>()) t->text = look.label;
        if (auto* r = label->GetComponent<UIRect>())
            r->sizeDelta = {kPurchaseTextWidth, kPurchaseTextHeight};
    }
    if (SceneObject* icon = box->Find("AuraIcon")) icon->SetActive(!bought);
    if (SceneObject* price = box->Find("AuraNeeded"))
        if (auto* t = price->GetComponent<Text>())
            t->text = bought ? std::string() : std::to_string(s.entry->price);
}

void PlayerUpgradeManager::UpdateStat() {
    const Shown s = FindShown();
    if (!s.rocket) return;
    const int32_t flownIndex = s.shopData->selectedRocket;
    // The rocket in use has its own index, which FindShown does not check. The negative test must
    // come before the cast to size_t.
    if (flownIndex < 0 || size_t(flownIndex) >= s.shop->rockets->size()) {
        Log::Warning("Flown rocket " + std::to_string(flownIndex) + " does not exist");
        return;
    }
    const RocketData& shown = s.rocket->data;
    const RocketData& flown = (*s.shop->rockets)[size_t(flownIndex)].data;
    const ShopController& shop = *s.shop;
    // The printed numbers are worked out from the values as written in the rocket data, so
    // 0.65 against a range from 0.3 reads "87.5" and not the float's "87.49999".
    const double sShown = AsWritten(shown.speed), sFlown = AsWritten(flown.speed);
    const double aMin = AsWritten(shop.minAgility), aMax = AsWritten(shop.maxAgility);
    const double aShown = (AsWritten(shown.agility) - aMin) / (aMax - aMin);
    const double aFlown = (AsWritten(flown.agility) - aMin) / (aMax - aMin);
    if (auto* o = speed.Get())
        if (auto* bar = o->GetComponent<ProgressBarController>()) {
            // The bar takes the level of the rocket in use and the signed gap to the one on show,
            // so the gap is negative when the shown rocket is slower. The texts come from the
            // doubles above: speeds of 50 and 40 print "180 kmph" and "36".
            const float now = shop.GetSpeedNormalized(flown.speed);
            const float up = shop.GetSpeedNormalized(shown.speed) - now;
            bar->UpdateProgress(FormatGeneral(sShown * 3.6) + " kmph",
                                FormatGeneral((sShown - sFlown) * 3.6), now, up);
        }
    if (auto* o = agility.Get())
        if (auto* bar = o->GetComponent<ProgressBarController>()) {
            const float now = shop.GetAgilityNormalized(flown.agility);
            const float up = shop.GetAgilityNormalized(shown.agility) - now;
            bar->UpdateProgress(FormatGeneral(aShown * 100) + " %",
                                FormatGeneral((aShown - aFlown) * 100), now, up);
        }
}

void PlayerUpgradeManager::UpdatePlayerNavigator() {
    auto* shop = ShopController::Instance.Get();
    if (!shop || !shop->shopData) return;
    // Only the left end disables its button. The right one stays usable on the last rocket,
    // because pressing it there brings up the alert from NextPlayer.
    if (auto* b = SelectableOf(playerLeftNavigator))
        b->interactable = shop->shopData->selectedAnyRocket != 0;
    if (auto* b = SelectableOf(playerRightNavigator)) b->interactable = true;
}

void PlayerUpgradeManager::NextPlayer() {
    auto* shop = ShopController::Instance.Get();
    if (!shop || !shop->shopData) return;
    // With three templates the last index is 2, and a press there alerts and leaves the index
    // alone. Without templates the bound is -1, so index 0 alerts too.
    if (shop->shopData->selectedAnyRocket >= TemplateCount() - 1) {
        ShowAlert(kComingSoon);
        return;
    }
    shop->shopData->Increment();
    UpdateData();
}

void PlayerUpgradeManager::PreviousPlayer() {
    auto* shop = ShopController::Instance.Get();
    if (!shop || !shop->shopData || shop->shopData->selectedAnyRocket <= 0) return;
    shop->shopData->Decrement();
    UpdateData();
}

void PlayerUpgradeManager::OnRocketPurchaseClicked() {
    const Shown s = FindShown();
    if (!s.entry) return;
    if (s.shopData->IfRocketAlreadySelected()) return;
    // A rocket already bought is selected and saved at once. Any other only opens the confirm box,
    // and nothing is spent until its callback runs.
    if (s.entry->ifBought) {
        s.shopData->SelectCurrentRocket();
        WriteSave();
        UpdateData();
        return;
    }
    SceneObject* parent = canvas.Get();
    if (!confirmBoxTemplate || !parent) return;
    const std::string message = "Use " + std::to_string(s.entry->price) + " Auras to unlock " +
                                s.entry->name + " spaceship.";
    // The box may outlive this manager, so the callback holds a Ref and checks it instead of
    // capturing this.
    Ref<PlayerUpgradeManager> self(this);
    ConfirmMessageController::Open(scene(), *confirmBoxTemplate, parent,
                                   {"Confirm Unlock?", message, "Unlock", "Cancel", [self] {
                                        if (auto* m = self.Get()) m->UnlockCurrentPlayer();
                                    }});
}

void PlayerUpgradeManager::UnlockCurrentPlayer() {
    // Looked up again because the confirmation comes later than the click, when pointers taken
    // then may no longer hold.
    const Shown s = FindShown();
    if (!s.entry) return;
    // The deduction goes first, so a refusal leaves the rocket locked and the selection unchanged.
    if (!s.shop->DeductAuraAndSave(s.entry->price)) {
        ShowAlert(kNotEnoughAura);
        return;
    }
    s.entry->ifBought = true;
    s.shopData->SelectCurrentRocket();
    // The bought flag and the selection were set after the deduction, so they need a save of their
    // own.
    WriteSave();
    UpdateData();
    IStoreServices::Current().ReportRocketPurchased();
}

void PlayerUpgradeManager::ShowAlert(const char* message) {
    SceneObject* parent = canvas.Get();
    // Checked before Instantiate, so no box is created that has no parent to go under.
    if (!alertBoxTemplate || !parent) return;
    SceneObject* obj = scene().Instantiate(*alertBoxTemplate);
    auto* box = obj ? obj->GetComponent<AlertMessageController>() : nullptr;
    if (!box) return;
    box->SetParent(*parent);
    box->SetAlertMessage(message);
}

}  // namespace vm
