/*
 * Opens a confirm box whose callback requests the aura ad; Start finds the canvas by name only if
 * none is set.
 */
#include "AddAuraController.h"

#include "menus/ConfirmMessageController.h"
#include "platform/core/Scene.h"
#include "services/AdsManager.h"

namespace vm {

void AddAuraController::Start() {
    if (!canvas) canvas = scene().Find("Canvas");
}

void AddAuraController::AddAura() {
    if (!confirmBoxTemplate) return;
    ConfirmMessageController::Open(
        scene(), *confirmBoxTemplate, canvas.Get(),
        {"Earn Auras?", "Watch a video and recieve 500 Auras on completion.", "Watch", "Cancel",
         [] {
             // Looked up when the callback runs, so it captures nothing.
             if (auto* ads = AdsManager::Instance.Get()) ads->ShowAuraAd();
         }});
}

}  // namespace vm
