/*
 * Runs the play session: fits the view to the screen, creates the rocket and routes its events to
 * score, sound and menus. Restart and RevivePlayer both pass through CreatePlayer, which replaces
 * the old rocket and links the new one's events. A death comes back through those events to
 * PlayerDeathEvent, where ifRevived and the distance choose the menu. Meanwhile Update feeds the
 * distance to the score and FixedUpdate moves the camera target. Shop, sound, score and menu
 * objects are tested before use, so a missing one is skipped.
 */
#include "run/GameController.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "atmosphere/ParallaxCreator.h"
#include "atmosphere/SoundManager.h"
#include "atmosphere/ThemeController.h"
#include "menus/UIController.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "progress/ShopController.h"
#include "run/CaveLink.h"
#include "scoring/ScoreController.h"

namespace vm {

namespace {
std::string Decimal(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}
}  // namespace

void GameController::Awake() {
    Time::targetFrameRate = 60;
    // The first live controller keeps Instance; a later one destroys its own object and leaves
    // Instance alone.
    if (Instance && Instance.Get() != this)
        Destroy(&gameObject());
    else
        Instance = this;
    SetOrthographicSize();
}

// Runs backwards: the narrowest aspect gives maxSize, the widest minSize. With sizes 10 and 20, a
// quarter of the way gives 20 - 10 * 0.25 = 17.5.
float GameController::OrthographicSizeFor(float aspect) const {
    const float t = InverseLerp(minAspectRatio, maxAspectRatio, aspect);
    return maxSize + (minSize - maxSize) * t;
}

void GameController::SetOrthographicSize() {
    const Camera* cam = Camera::main();
    const float a = cam ? cam->aspect() : Screen::aspect();
    const float t = InverseLerp(minAspectRatio, maxAspectRatio, a);
    Log::Debug("The interpolant is " + Decimal(t));
    // Same formula as OrthographicSizeFor, so a change to one must be made in both.
    const float size = maxSize + (minSize - maxSize) * t;
    Log::Debug("the ortho size is " + Decimal(size));
    if (auto* v = virtualCamera.Get()) v->orthographicSize = size;
    if (auto* b = backGroundObject.Get()) {
        // Scales with size times aspect, as the visible width does: size 20 at aspect 1.5 gives
        // 1.5, size 10 gives 0.75.
        const float s = (size / 20.f) * a;
        b->transform().SetLocalScale({s, s, s});
    }
}

float GameController::CaveHeight() {
    return cave_link::GetCaveHeight(fallbackCaveHeight);
}

// The shop's choice wins; without a shop or a choice the default is used, which may itself be
// null, so callers must check.
const RocketTemplate* GameController::SelectedRocket() const {
    if (auto* shop = ShopController::Instance.Get())
        if (const RocketTemplate* r = shop->GetSelectedRocket()) return r;
    return defaultRocket;
}

// A rocket that goes away without dying (restart, home) must not report anything more: its
// zones still report exits when it is removed at the end of the frame, and those would
// land in the next run's record.
void GameController::DetachRocket(PlayerMovement* pm) {
    if (!pm) return;
    pm->OnPlayerDeath.Clear();
    pm->OnRockSmashed.Clear();
    pm->OnAuraCollected.Clear();
    pm->OnNearDeath.Clear();
}

void GameController::CreatePlayer(Vec3 position) {
    ifRevived = false;
    if (SceneObject* old = player.Get()) {
        DetachRocket(old->GetComponent<PlayerMovement>());
        Destroy(old);
        // Dropped at once, so if no template is found below, player is empty rather than naming
        // the destroyed rocket.
        player.Reset();
    }
    const RocketTemplate* rocket = SelectedRocket();
    if (!rocket || !rocket->tmpl) {
        Log::Error("no rocket template to create the player from");
        return;
    }
    SceneObject* obj = scene().Instantiate(rocket->tmpl, position, Quat{});
    player = obj;
    playerMovement = obj->GetComponent<PlayerMovement>();
    if (auto* pm = playerMovement.Get()) pm->fallbackCaveHeight = fallbackCaveHeight;
    if (auto* v = virtualCamera.Get()) v->SetEnabled(true);
    // The target moves before the camera is warped and told to follow it, so the view starts at
    // the new rocket and not where the last one ended.
    if (auto* target = cameraFollowTarget.Get()) target->transform().SetPosition(position);
    if (auto* v = virtualCamera.Get()) {
        v->Warp(position);
        v->SetFollow(cameraFollowTarget.Get());
    }
    if (auto* s = SoundManager::Instance.Get())
        if (auto* e = s->rocketEngine.Get()) e->Play();
    // Linked before the event is raised, so listeners meet a rocket whose own handlers are in
    // place.
    LinkPlayerEvents();
    OnPlayerCreated.Raise();
}

void GameController::LinkPlayerEvents() {
    PlayerMovement* pm = playerMovement.Get();
    if (!pm) return;
    // The rocket may outlive this controller (a scene being torn down), so its death
    // reaches the controller only while it exists.
    Ref<GameController> self = this;
    pm->OnPlayerDeath.Add([self] {
        if (auto* g = self.Get()) g->PlayerDeathEvent();
    });
    pm->OnPlayerDeath.Add([] {
        if (auto* s = SoundManager::Instance.Get())
            if (auto* e = s->rocketEngine.Get()) e->Stop();
    });
    pm->OnPlayerDeath.Add([] {
        if (auto* s = SoundManager::Instance.Get())
            if (auto* d = s->rocketDestroyed.Get()) d->Play();
    });
    // Bound to the score keeper of this moment.
    Ref<ScoreController> score = ScoreController::Instance;
    // Without a score keeper now, none of these handlers is added, and one that appears later
    // hears nothing from this rocket.
    if (score) {
        pm->OnRockSmashed.Add([score] {
            if (auto* s = score.Get()) s->RockUpdate();
        });
        pm->OnAuraCollected.Add([score](int v) {
            if (auto* s = score.Get()) s->AuraUpdate(v);
        });
        pm->OnNearDeath.Add([score](int v) {
            if (auto* s = score.Get()) s->NearDeathUpdate(v);
        });
    }
}

void GameController::PlayerDeathEvent() {
    if (auto* v = virtualCamera.Get()) v->SetEnabled(false);
    UIController* ui = UIController::Instance.Get();
    // One revival per run: a second death goes straight to the final score. A first death offers
    // revival only beyond kReviveDistance; exactly that distance is not enough.
    if (ifRevived) {
        if (ui) ui->ShowFinalScoreUI();
        return;
    }
    int distance = 0;
    if (auto* s = ScoreController::Instance.Get()) distance = s->ReturnDistanceTravelled();
    if (!ui) return;
    if (distance > kReviveDistance)
        ui->ShowReviveUI();
    else
        ui->ShowFinalScoreUI();
}

void GameController::RevivePlayer() {
    cave_link::PlayerBeingRevived();
    Vec3 position{0, fallbackCaveHeight, 0};
    // Must be read before CreatePlayer, which destroys the old rocket and clears player. This
    // keeps its x as the fallback spot; the cave builder may answer another.
    if (auto* p = player.Get()) position = {p->transform().position().x, fallbackCaveHeight, 0};
    position = cave_link::GetRevivalPosition(position);
    CreatePlayer(position);
    // Set after CreatePlayer, which clears it.
    ifRevived = true;
    if (auto* pm = playerMovement.Get()) pm->SetShieldWhenReady();
    if (auto* s = SoundManager::Instance.Get()) s->InGameMusic();
    StopAllRoutines();
}

void GameController::Restart() {
    Time::timeScale = 1.f;
    cave_link::ResetPath();
    // Also clears ifRevived, so the new run can offer a revival again. It silences the old rocket
    // before ResetRun, keeping late events out of the fresh record.
    CreatePlayer({0, 0, 0});
    if (auto* s = ScoreController::Instance.Get()) s->ResetRun();
    if (auto* t = ThemeController::Instance.Get()) t->Start();
    if (auto* s = SoundManager::Instance.Get()) s->Start();
}

void GameController::SetPlayerStarted(bool value) {
    // The layer list is kept between calls and the scene is searched again only when it is empty
    // or a layer in it has gone. A layer added while the others live is not picked up.
    const bool lost = std::any_of(parallaxLayers_.begin(), parallaxLayers_.end(),
                                  [](const Ref<ParallaxCreator>& l) { return !l; });
    if (parallaxLayers_.empty() || lost) {
        std::vector<ParallaxCreator*> layers;
        for (SceneObject* root : scene().roots())
            root->GetComponentsInChildren<ParallaxCreator>(layers, true);
        parallaxLayers_.assign(layers.begin(), layers.end());
    }
    for (const Ref<ParallaxCreator>& r : parallaxLayers_)
        if (ParallaxCreator* l = r.Get()) l->PlayerStarted = value;
}

void GameController::FixedUpdate() {
    if (player) SetCameraPosition();
}

void GameController::SetCameraPosition() {
    SceneObject* p = player.Get();
    if (!p) return;
    const float h = CaveHeight();
    const Vec3 pos = p->transform().position();
    // Sits 30% of the way from the rocket to the cave height: rocket at 10 and cave at 0 give 7.
    // It is worked out from the rocket's current position each step, so nothing accumulates.
    const float y = pos.y + (h - pos.y) * 0.3f;
    if (auto* target = cameraFollowTarget.Get()) target->transform().SetPosition({pos.x, y, -50.f});
}

void GameController::Update() {
    if (SceneObject* p = player.Get())
        if (auto* s = ScoreController::Instance.Get())
            s->DistanceUpdate(p->transform().position().x);
}

SceneObject* GameController::SpawnEffect(const Template* t, Vec3 position, SceneObject* parent) {
    if (!t || !*t) return nullptr;
    return scene().Instantiate(*t, position, Quat{}, parent);
}

// The shake, and the blast sound if asked for, happen even when there is no effect to show; a
// spawned effect is removed after 2 seconds.
void GameController::Explode(const Template* t, Vec3 position, bool blast) {
    SceneObject* fx = SpawnEffect(t, position, nullptr);
    StartRoutine(CameraShake(kShakeDuration, kShakeAmplitude, kShakeFrequency));
    if (blast)
        if (auto* s = SoundManager::Instance.Get()) s->Blast();
    if (fx) Destroy(fx, 2.f);
}

void GameController::CreateExplosion(Vec3 position) {
    Explode(particleEffectCollection.playerExplosion, position, false);
}
void GameController::ObstacleExplosion(Vec3 position) {
    Explode(particleEffectCollection.obstacleExplosion, position, true);
}
void GameController::MissileExplosion(Vec3 position) {
    Explode(particleEffectCollection.missileExplosion, position, true);
}
void GameController::MinesExplosion(Vec3 position) {
    Explode(particleEffectCollection.minesExplosion, position, true);
}

void GameController::AuraCollected(Vec3 position) {
    // Parented to the rocket, so the effect travels with it.
    if (SceneObject* fx =
            SpawnEffect(particleEffectCollection.auraCollected, position, player.Get()))
        Destroy(fx, 1.f);
}

Routine GameController::CameraShake(float duration, float amplitude, float frequency) {
    if (auto* v = virtualCamera.Get()) {
        v->amplitudeGain = amplitude;
        v->frequencyGain = frequency;
    }
    co_await Seconds{duration};
    // Looked up again because the camera may have gone during the wait. The gains end at fixed
    // values, not at those found before the shake.
    if (auto* v = virtualCamera.Get()) {
        v->frequencyGain = 0.f;
        v->amplitudeGain = 1.f;
    }
}

void GameController::ClearPlayer() {
    SceneObject* p = player.Get();
    // With no rocket, returns before the layers are touched, so a repeated call changes nothing.
    if (!p) return;
    DetachRocket(p->GetComponent<PlayerMovement>());
    Destroy(p);
    player.Reset();
    SetPlayerStarted(false);
}

}  // namespace vm
