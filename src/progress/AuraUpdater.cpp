#include "AuraUpdater.h"

#include <string>

#include "ShopController.h"

namespace vm {

void AuraUpdater::Start() {
    auto* shop = ShopController::Instance.Get();
    if (!shop) return;
    // The label never unsubscribes; the callback checks that it still exists.
    Ref<AuraUpdater> self(this);
    shop->OnAuraCountChanged.Add([self](int32_t count) {
        if (auto* p = self.Get()) p->UpdateAura(count);
    });
    UpdateAura(shop->shopData ? shop->shopData->totalAura : 0);
}

void AuraUpdater::UpdateAura(int32_t count) {
    if (auto* t = auraText.Get()) t->text = std::to_string(count);
}

}  // namespace vm
