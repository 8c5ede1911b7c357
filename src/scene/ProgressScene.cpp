#include <algorithm>

#include "Assets.h"
#include "Builders.h"
#include "menus/AlertMessageController.h"
#include "menus/UIController.h"
#include "platform/core/Log.h"
#include "progress/AuraUpdater.h"
#include "progress/ProgressController.h"
#include "progress/SaveDataController.h"
#include "progress/ShopController.h"

namespace vm {

namespace {

// The hangar's stat ranges: "shop" in rockets.json when given, else from zero to the
// largest value among the rockets.
void SetRanges(ShopController& shop, const SceneContext& ctx) {
    float maxSpeed = 0, maxAgility = 0;
    for (const RocketTemplate& r : ctx.rockets) {
        maxSpeed = std::max(maxSpeed, r.data.speed);
        maxAgility = std::max(maxAgility, r.data.agility);
    }
    shop.minSpeed = 0;
    shop.maxSpeed = maxSpeed > 0 ? maxSpeed : 1;
    shop.minAgility = 0;
    shop.maxAgility = maxAgility > 0 ? maxAgility : 1;
    AssetFile file("rockets.json");
    if (!file.root().contains("shop")) return;
    const auto& s = file.Object(file.root(), "", "shop");
    shop.minSpeed = file.Float(s, "shop", "minSpeed");
    shop.maxSpeed = file.FloatAbove(s, "shop", "maxSpeed", shop.minSpeed);
    shop.minAgility = file.Float(s, "shop", "minAgility");
    shop.maxAgility = file.FloatAbove(s, "shop", "maxAgility", shop.minAgility);
}

}  // namespace

// Start-up order matters: the store loads the record in its Start, before the wallet,
// the career screen and the aura labels take their references in theirs (components
// start in the order they were created).
void BuildProgress(Scene& scene, SceneContext& ctx) {
    auto* store = scene.CreateObject("SaveDataController")->AddComponent<SaveDataController>();
    // The alert box template and the canvas are built later; they are looked up when an
    // alert is due.
    store->showAlert = [&scene, &ctx](std::string_view text) {
        if (auto* ui = UIController::Instance.Get()) {
            ui->ShowAlertPanel(text);
            return;
        }
        // A scene without the screen flow (tools, tests): the box goes on the HUD.
        const Template* box = ctx.FindTemplate("alertBox");
        SceneObject* canvas = scene.Find("HUDCanvas");
        if (!box || !canvas) {
            Log::Warning("alert (no box to show it in): " + std::string(text));
            return;
        }
        if (auto* alert = scene.Instantiate(*box)->GetComponent<AlertMessageController>()) {
            alert->SetParent(*canvas);
            alert->SetAlertMessage(text);
        }
    };
    auto* shop = scene.CreateObject("ShopController")->AddComponent<ShopController>();
    shop->rockets = &ctx.rockets;
    SetRanges(*shop, ctx);
    scene.CreateObject("ProgressController")->AddComponent<ProgressController>();
    scene.CreateObject("AuraUpdater")->AddComponent<AuraUpdater>();
}

}  // namespace vm
