/*
 * Collects what happened on the screens into the shared report data. Start records the state it
 * finds and subscribes to state changes and alerts, whose handlers append entries stamped with the
 * frame. The wallet is a snapshot, overwritten at each state change and once more near the end.
 * OnDestroy gives both subscriptions back.
 */
#include "scene/ScreenRecorder.h"

#include <string>

#include "menus/AlertMessageController.h"
#include "menus/UIController.h"
#include "platform/app/App.h"
#include "platform/app/Report.h"
#include "platform/core/Time.h"
#include "progress/ShopController.h"

namespace vm {

namespace {
void Append(const char* list, const char* field, const std::string& value) {
    auto& data = Report::data();
    if (!data.contains(list)) data[list] = nlohmann::json::array();
    data[list].push_back({{"frame", Time::frameCount}, {field, value}});
}
}  // namespace

void ScreenRecorder::Start() {
    // A value set beforehand wins over the options.
    if (lastFrame == 0)
        if (const auto& frames = App::options().frames) lastFrame = *frames;
    if (auto* ui = UIController::Instance.Get()) {
        Append("screens", "state", UIStateName(ui->UIStateProperty()));
        stateToken_ = ui->OnStateChanged.Add([this](UIState s) {
            Append("screens", "state", UIStateName(s));
            PublishWallet();
        });
    }
    alertToken_ = AlertMessageController::OnAlertShown.Add(
        [](std::string_view text) { Append("alerts", "text", std::string(text)); });
    // Leaves an empty list, not a missing field, when no alert appears.
    if (!Report::data().contains("alerts")) Report::data()["alerts"] = nlohmann::json::array();
    PublishWallet();
}

void ScreenRecorder::OnDestroy() {
    if (auto* ui = UIController::Instance.Get()) ui->OnStateChanged.Remove(stateToken_);
    AlertMessageController::OnAlertShown.Remove(alertToken_);
}

void ScreenRecorder::PublishWallet() {
    if (auto* shop = ShopController::Instance.Get(); shop && shop->shopData) {
        Report::data()["balance"] = shop->shopData->totalAura;
        Report::data()["selectedRocket"] = shop->shopData->selectedRocket;
    }
}

void ScreenRecorder::LateUpdate() {
    // Whichever comes first, the last frame or a quit request, triggers the closing snapshot;
    // published_ keeps it to one.
    const bool last = lastFrame > 0 && Time::frameCount >= lastFrame;
    if ((last || App::quitRequested()) && !published_) {
        PublishWallet();
        published_ = true;
    }
}

}  // namespace vm
