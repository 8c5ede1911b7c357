/*
 * Runs a meteor from Start until a collision or the lifetime timer ends it. Update keeps a flag
 * for whether it is on screen, and OnCollisionEnter reads that flag to choose between an explosion
 * and a silent end. Both endings go through DestroyMeteor.
 */
#include "MeteorScript.h"

#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderers.h"
#include "run/GameController.h"

namespace vm {

void MeteorScript::Start() {
    moveDirection = {-kSpeed, 0, 0};
    if (auto* trail = gameObject().GetComponentInChildren<TrailRenderer>()) {
        trail->Clear();
        trail->emitting = true;
    }
    explosionFlag = false;
    Invoke(kLifetime, [this] { DestroyMeteor(); });
}

void MeteorScript::Update() {
    Transform& t = transform();
    const Vec3 pos = t.position();
    if (const Camera* cam = Camera::main()) {
        const Vec3 p = cam->WorldToScreenPoint(pos);
        // Tested at the position before this frame's move, so the flag trails by one step: 0.8
        // units for a 0.02 s frame.
        explosionFlag =
            p.x >= 0 && p.x <= float(Screen::width) && p.y >= 0 && p.y <= float(Screen::height);
    } else {
        // With no camera the meteor counts as off screen and ends without an explosion.
        explosionFlag = false;
    }
    t.SetPosition(pos + moveDirection * Time::deltaTime);
}

void MeteorScript::OnCollisionEnter(Collider2D&) {
    // Several contacts may arrive from one step; the meteor ends with the first.
    if (gameObject().destroyMarked()) return;
    if (explosionFlag) {
        if (auto* gc = GameController::Instance.Get()) gc->MissileExplosion(transform().position());
    }
    DestroyMeteor();
}

void MeteorScript::DestroyMeteor() {
    if (!gameObject().destroyMarked()) scene().Destroy(&gameObject());
}

}  // namespace vm
