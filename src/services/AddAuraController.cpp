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
    SceneObject* box = Instantiate(*confirmBoxTemplate);
    auto* c = box ? box->GetComponent<ConfirmMessageController>() : nullptr;
    if (!c) return;
    if (auto* parent = canvas.Get()) c->SetParent(*parent);
    c->SetConfirmTitle("Earn Auras?");
    c->SetConfirmMessage("Watch a video and recieve 500 Auras on completion.");
    c->SetPositiveButtonText("Watch");
    c->SetNegativeButtonText("Cancel");
    c->AddPositiveListener([] {
        if (auto* ads = AdsManager::Instance.Get()) ads->ShowAuraAd();
    });
}

}  // namespace vm
