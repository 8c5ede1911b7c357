#include "MissileScript.h"

#include <cmath>

#include "cave/PathCreator.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Camera.h"
#include "run/GameController.h"
#include "scoring/ScoreController.h"

namespace vm {

void MissileScript::SetTarget(SceneObject* newTarget, float rocketSpeed, bool ifFollower) {
    // The ring may hand out a missile that is still flying: re-arming it must neither add
    // a second subscription nor let the old 5 s return park the relaunched missile.
    Unsubscribe();
    CancelPendingReturn();
    if (auto* path = PathCreator::Instance.Get()) {
        Ref<MissileScript> self(this);
        token_ = path->OnPlayerEnterNarrowCave.Add([self] {
            if (auto* m = self.Get()) m->LoseTarget();
        });
        subscribedTo_ = path;
        subscribed_ = true;
    }
    target = newTarget;
    follower = ifFollower;
    speed = factor * rocketSpeed;
}

void MissileScript::LoseTarget() {
    target.Reset();
    if (returnPending_) return;  // the first scheduled return stands
    returnPending_ = true;
    pendingReturn_ = Invoke(kReturnDelay, [this] {
        returnPending_ = false;
        ReturnToPool();
    });
}

void MissileScript::Start() {
    boxCollider = GetComponent<Collider2D>();
}

void MissileScript::FixedUpdate() {
    const float dt = Time::deltaTime;
    Transform& t = transform();
    Vec3 pos = t.position();

    // Off screen (behind the rocket at launch) the missile passes through everything.
    if (auto* col = boxCollider.Get()) {
        if (const Camera* cam = Camera::main()) {
            const Vec3 p = cam->WorldToScreenPoint(pos);
            const bool onScreen =
                p.x >= 0 && p.x <= float(Screen::width) && p.y >= 0 && p.y <= float(Screen::height);
            if (col->enabled() != onScreen) col->SetEnabled(onScreen);
        }
    }

    Vec3 heading = t.right();
    pos += heading * (speed * dt);
    t.SetPosition(pos);

    if (follower) {
        if (auto* goal = target.Get()) {
            const Vec3 d = (goal->transform().position() - pos).Normalized();
            if (d.SqrLength() > 0) {
                heading = Slerp(heading, d, Clamp01(rotationRate * dt));
                t.SetRotation(Quat::FromZ(std::atan2(heading.y, heading.x) * kRad2Deg));
            }
        }
    }
}

void MissileScript::OnCollisionEnter(Collider2D&) {
    // Several contacts of one step arrive together; only the first one explodes.
    if (!isActiveAndEnabled()) return;
    const Vec3 pos = transform().position();
    if (auto* gc = GameController::Instance.Get()) gc->MissileExplosion(pos);
    if (auto* score = ScoreController::Instance.Get()) score->MissileUpdate();
    ReturnToPool();
}

void MissileScript::OnDisable() {
    Unsubscribe();
    CancelPendingReturn();
}

void MissileScript::Unsubscribe() {
    if (!subscribed_) return;
    if (auto* path = subscribedTo_.Get()) path->OnPlayerEnterNarrowCave.Remove(token_);
    subscribedTo_.Reset();
    subscribed_ = false;
    token_ = 0;
}

void MissileScript::CancelPendingReturn() {
    if (!returnPending_) return;
    CancelInvoke(pendingReturn_);
    returnPending_ = false;
}

}  // namespace vm
