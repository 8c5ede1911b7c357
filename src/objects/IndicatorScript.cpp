#include "IndicatorScript.h"

#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/ui/UI.h"

namespace vm {

void IndicatorScript::Reset() {
    target.Reset();
    image = GetComponent<Image>();
    placement = GetComponent<UIRect>();
    Transform* parent = transform().parent();
    layerPlacement = parent ? &parent->gameObject() : nullptr;
}

void IndicatorScript::SetTarget(SceneObject* newTarget, Color color, float rot) {
    Reset();
    Transform& t = transform();
    // Far outside the screen until the first frame places it.
    t.SetLocalPosition({0, 10000, 0});
    if (auto* rect = placement.Get()) rect->anchoredPosition = {0, 10000};
    t.SetLocalScale({0.25f, 0.15f, 1});
    t.SetLocalRotation(Quat::FromZ(rot));
    target = newTarget;
    if (auto* img = image.Get()) {
        img->color = color;
        // The UI draws images unrotated, so an arrow turned to point left (a meteor's) is
        // drawn mirrored instead; the arrow is symmetric about its axis.
        const bool left = std::cos(rot * kDeg2Rad) < 0;
        Rect& uv = img->sprite.uv;
        const bool mirrored = uv.width < 0;
        if (left != mirrored) uv = {uv.x + uv.width, uv.y, -uv.width, uv.height};
    }
    ifTargetSet = true;
}

void IndicatorScript::Update() {
    SceneObject* goal = target.Get();
    if (goal && goal->activeInHierarchy()) {
        UpdatePosition();
    } else if (ifTargetSet) {
        scene().Destroy(&gameObject());
    }
}

void IndicatorScript::UpdatePosition() {
    SceneObject* goal = target.Get();
    const Camera* cam = Camera::main();
    if (!goal || !cam) return;
    const Vec3 p = cam->WorldToScreenPoint(goal->transform().position());
    const float halfW = float(Screen::width) * 0.5f;
    const float halfH = float(Screen::height) * 0.5f;
    float qx = p.x - halfW;
    float qy = p.y - halfH;
    Image* img = image.Get();
    if (qx >= -halfW && qx <= halfW) {
        // Within the screen's width the target is visible (or above or below it, where
        // the player does not need a warning); the indicator keeps its last position.
        if (img) img->color.a = 0;
        return;
    }
    if (img) img->color.a = 1;
    Vec3 scale{1, 1, 1};
    SceneObject* layer = layerPlacement.Get();
    if (layer) scale = layer->transform().localScale();
    // The UI draws a rect at its anchored position in canvas units (the rect is anchored at
    // the layer's centre): pixels over the canvas's scale factor, and over the layer's own
    // scale when the layer is an element inside the canvas rather than the canvas itself.
    UIRect* rect = placement.Get();
    float sx = 1.f, sy = 1.f;
    if (rect) {
        const Canvas* canvas = rect->canvas();
        sx = sy = canvas ? canvas->scaleFactor() : 1.f;
        if (layer && !layer->GetComponent<Canvas>()) {
            sx *= scale.x;
            sy *= scale.y;
        }
    }
    // The arrow's centre stays its own half size inside the edges, so all of it is seen.
    float edgeX = halfW, edgeY = halfH;
    if (rect) {
        const Vec3 own = transform().localScale();
        edgeX = std::fmax(0.f, halfW - std::fabs(rect->sizeDelta.x * own.x * sx) * 0.5f);
        edgeY = std::fmax(0.f, halfH - std::fabs(rect->sizeDelta.y * own.y * sy) * 0.5f);
    }
    qx = Clamp(qx, -edgeX, edgeX);
    qy = Clamp(qy, -edgeY, edgeY);
    const float lx = scale.x != 0 ? qx / scale.x : qx;
    const float ly = scale.y != 0 ? qy / scale.y : qy;
    transform().SetLocalPosition({lx, ly, 0});
    if (rect) rect->anchoredPosition = {sx != 0 ? qx / sx : qx, sy != 0 ? qy / sy : qy};
}

}  // namespace vm
