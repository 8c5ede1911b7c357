/*
 * Scrolls a texture by setting its material's offset each frame to scrollSpeed times the total
 * time, so no error adds up; Start fixes the renderer's drawing order.
 */
#include "atmosphere/ScrollScript.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/render/Renderers.h"

namespace vm {

void ScrollScript::Start() {
    if (auto* r = GetComponent<Renderer>()) {
        r->sortingLayerName = "BackGround";
        r->sortingOrder = 15;
    }
}

void ScrollScript::Update() {
    auto* r = GetComponent<Renderer>();
    if (!r || !r->material) return;
    const float t = static_cast<float>(Time::time);
    r->material->mainTextureOffset = scrollSpeed * t;
    r->material->mainTextureScale = texScale;
}

}  // namespace vm
