#include "run/PlayerMovement.h"

#include <cmath>

#include "atmosphere/SoundManager.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Renderers.h"
#include "platform/storage/Prefs.h"
#include "run/CaveLink.h"
#include "run/GameController.h"

namespace vm {

PlayerMovement::PlayerMovement() : surroundShieldHash(Animator::StringToHash("SurroundShield")) {}

float PlayerMovement::CaveHeight() {
    return cave_link::GetCaveHeight(fallbackCaveHeight);
}

void PlayerMovement::Start() {
    invertControls = Prefs::GetInt("invert", 0) != 0 ? -1 : 1;
    shieldTrailEmissionModule = shieldTrail;
    ifShieldIsActive = false;
    playerRigidBody = GetComponent<Rigidbody2D>();
    if (auto* g = GameController::Instance.Get()) g->SetPlayerStarted(true);
    heightFactor = 0;
    playerHeight = transform().position().y;
    prevFramePosition = playerRigidBody ? playerRigidBody->position() : transform().position().xy();
    currentYPosition = 0.5f;
    prevTouchPosition = {0, 0};
    if (revivalShield) {
        ActivateShield();
        revivalShield = false;
    }
}

// Touch and mouse deltas are per frame; they are taken once a frame, at the frame's first
// physics step, or in Update when the frame had no step (slow time), so none is lost or
// counted twice.
void PlayerMovement::ReadSteering() {
    if (steeringReadFrame_ == Time::frameCount) return;
    steeringReadFrame_ = Time::frameCount;
    const bool pointer = Input::GetMouseButton(0);
    const bool touching = Input::touchCount() > 0;
    if (!pointer) {
        // A finger that did not move adds nothing, over a control or not: the (costly)
        // question is only asked of a drag.
        if (!touching || Input::GetTouch(0).deltaPosition.y == 0.f) return;
        if (Input::IsPointerOverControl()) return;
    }
    const float width = Screen::width > 0 ? static_cast<float>(Screen::width) : 1.f;
    if (touching) currentYPosition += Input::GetTouch(0).deltaPosition.y / width * invertControls;
    if (pointer) {
        const Vec2 mouse = Input::mousePosition();
        if (Input::GetMouseButtonDown(0)) prevTouchPosition = mouse;
        currentYPosition += (mouse.y - prevTouchPosition.y) / width * invertControls;
        prevTouchPosition = mouse;
    }
}

void PlayerMovement::Update() {
    if (!destroyed_) ReadSteering();
}

void PlayerMovement::FixedUpdate() {
    if (destroyed_) return;
    const float dt = Time::deltaTime;

    // 1. Steering: touch, mouse drag, and the keys as a drag would (within the range).
    ReadSteering();
    const bool up = Input::GetKey(Key::Up) || Input::GetKey(Key::W);
    const bool down = Input::GetKey(Key::Down) || Input::GetKey(Key::S);
    if (up != down) {
        const int dir = (up ? 1 : -1) * invertControls;
        const float target = dir > 0 ? 0.75f : 0.25f;
        if ((dir > 0 && currentYPosition < target) || (dir < 0 && currentYPosition > target))
            currentYPosition = MoveTowards(currentYPosition, target, kKeySteerRate * dt);
    }

    // 2-3. The control value picks the height offset factor.
    const float c = Clamp(2.f * currentYPosition - 0.5f, 0.f, 1.f);
    heightFactor = -data.agility + 2.f * data.agility * c;

    // 4-5. The target ahead: mostly the cave's middle, a little of the current height.
    const float h = CaveHeight();
    const Vec2 p = playerRigidBody ? playerRigidBody->position() : transform().position().xy();
    const float baseline = h + (p.y - h) * 0.1f;
    screenPos = {p.x + alongX, baseline + heightFactor * alongY};

    // 6. Engine pitch from how level the flight is.
    const Vec2 d = (screenPos - p).Normalized();
    lastPitchInput_ = d.x;
    if (auto* s = SoundManager::Instance.Get()) s->SetRocketEnginePitch(d.x);

    // 7-9. The height spring, then the move through the physics engine.
    playerHeight = SmoothDamp(playerHeight, screenPos.y, damper, kHeightSmoothTime, dt);
    const Vec2 newPosition{p.x + data.speed * dt, playerHeight};

    // 10. The nose follows the actual path.
    const Vec2 step = newPosition - prevFramePosition;
    if (playerRigidBody) {
        playerRigidBody->MovePosition(newPosition);
        if (step.SqrLength() > 1e-12f)
            playerRigidBody->MoveRotation(std::atan2(step.y, step.x) * kRad2Deg);
    } else {
        transform().SetPosition({newPosition.x, newPosition.y, 0});
        if (step.SqrLength() > 1e-12f)
            transform().SetRotation(Quat::FromZ(std::atan2(step.y, step.x) * kRad2Deg));
    }
    prevFramePosition = newPosition;
}

void PlayerMovement::OnCollisionEnter(Collider2D& other) {
    if (destroyed_) return;
    const std::string_view tag = other.tag();
    if (tag == "Cave")
        Crash("Cave");
    else if (tag == "Path")
        Crash("Path");
    else if (tag == "Missile")
        Crash("Missile");
    else if (tag == "Meteor" && !ifShieldIsActive)
        Crash("Meteor");
}

void PlayerMovement::Crash(const char* tag) {
    if (destroyed_) return;
    hitTag_ = tag;
    DestroyPlayer();
}

void PlayerMovement::ShieldTrigger(Collider2D& other) {
    if (destroyed_) return;
    const std::string_view tag = other.tag();
    if (tag == "Shield") {
        ActivateShield();
        cave_link::RecycleObject(other.gameObject());
    }
    if (tag == "Obstacle") {
        if (ifShieldIsActive) {
            if (auto* g = GameController::Instance.Get())
                g->ObstacleExplosion(other.transform().position());
            cave_link::RecycleObject(other.gameObject());
            OnRockSmashed.Raise();
        } else {
            Crash("Obstacle");
            OnNearDeath.Raise(-1);
        }
    }
    if (tag == "MissileDisabler") cave_link::DisableMissiles();
}

void PlayerMovement::AuraTrigger(Collider2D& other) {
    if (destroyed_) return;
    if (other.tag() == "Aura") {
        OnAuraCollected.Raise(1);
        cave_link::RecycleObject(other.gameObject());
    }
}

void PlayerMovement::AuraTriggerExit() {
    OnNearDeath.Raise(1);
}

void PlayerMovement::ActivateShield() {
    StartRoutine(StartShield(kShieldBubbleSeconds));
}

Routine PlayerMovement::StartShield(float value) {
    ifShieldIsActive = true;
    if (auto* t = shieldTrailEmissionModule.Get()) t->SetEmitting(true);
    if (auto* a = surroundShieldAnim.Get()) a->SetBool(surroundShieldHash, true);
    co_await Seconds{value};
    if (auto* a = surroundShieldAnim.Get()) a->SetBool(surroundShieldHash, false);
    co_await Seconds{kShieldEndingSeconds};
    ifShieldIsActive = false;
    if (auto* t = shieldTrailEmissionModule.Get()) t->SetEmitting(false);
}

// A second contact in the same step (a wall and a missile at once) must not end the run
// twice, so only the first call counts.
void PlayerMovement::DestroyPlayer() {
    if (destroyed_) return;
    destroyed_ = true;
    if (auto* g = GameController::Instance.Get()) {
        g->SetPlayerStarted(false);
        g->CreateExplosion(transform().position());
    }
    OnPlayerDeath.Raise();
    Destroy(&gameObject());
}

}  // namespace vm
