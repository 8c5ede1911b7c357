/*
 * Keeps the aura balance in step with the save and with its listeners. Start takes shared pointers
 * to the store's shop record and rocket list, and the other methods work on those same objects, so
 * a change made here is what the store writes afterwards. Until Start has found shop data, adding
 * does nothing and deducting returns false.
 */
#include "ShopController.h"

#include "SaveDataController.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace vm {

void ShopController::Awake() {
    if (Instance && Instance.Get() != this) {
        // The first controller keeps Instance and a later one removes its own object. OnDestroy
        // compares before it resets, so the removal of the later one does not clear the first.
        scene().Destroy(&gameObject());
        return;
    }
    Instance = Ref<ShopController>(this);
}

void ShopController::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

void ShopController::Start() {
    if (auto* store = SaveDataController::Instance.Get()) {
        rocketsData = store->GetRocketSaveDatas();
        shopData = store->GetShopData();
    }
    UpdateAuraCount();
}

void ShopController::UpdateAuraCount() {
    if (shopData && OnAuraCountChanged.HasListeners())
        OnAuraCountChanged.Raise(shopData->totalAura);
}

void ShopController::AddAuraAndSave(int32_t count) {
    if (!shopData) return;
    shopData->AddAura(count);
    UpdateAuraCount();
    if (auto* store = SaveDataController::Instance.Get()) store->WriteGameData();
}

bool ShopController::DeductAuraAndSave(int32_t count) {
    if (!shopData || !shopData->DeductAura(count)) return false;
    UpdateAuraCount();
    if (auto* store = SaveDataController::Instance.Get()) store->WriteGameData();
    return true;
}

const RocketTemplate* ShopController::GetSelectedRocket() const {
    if (!rockets || rockets->empty()) return nullptr;
    // Without shop data the index is 0, the first rocket.
    const int32_t i = shopData ? shopData->selectedRocket : 0;
    if (i < 0 || size_t(i) >= rockets->size()) {
        Log::Warning("Selected rocket " + std::to_string(i) +
                     " does not exist; flying the first one");
        return &rockets->front();
    }
    return &(*rockets)[size_t(i)];
}

Sprite ShopController::GetSelectedRocketImage() const {
    const RocketTemplate* t = GetSelectedRocket();
    return t ? t->sprite : Sprite{};
}

int32_t ShopController::GetUnlockedRocketsCount() const {
    int32_t n = 0;
    if (rocketsData)
        for (const auto& r : rocketsData->items) n += (r && r->ifBought) ? 1 : 0;
    return n;
}

}  // namespace vm
