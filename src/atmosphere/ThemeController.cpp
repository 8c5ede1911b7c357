#include "atmosphere/ThemeController.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace vm {

void ThemeController::Awake() {
    if (Instance && Instance.Get() != this) {
        Destroy(&gameObject());
        return;
    }
    Instance = this;
}

}  // namespace vm
