#pragma once
// Runs one game: frames the camera for the screen, creates the rocket from the selected
// template, wires its events, moves the camera's follow target, feeds the distance to the
// score keeper, decides on death between the revive offer and the final score, revives,
// restarts, and spawns explosion effects with a short camera shake.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Vec.h"
#include "run/ParticleEffectCollection.h"
#include "run/PlayerMovement.h"
#include "run/RocketTemplate.h"

namespace vm {

class FollowCamera;
class ParallaxCreator;

class GameController : public Component {
  public:
    static inline Ref<GameController> Instance;

    // 4/3 and 13/6 as 32-bit floats; aspect = width / height.
    static constexpr float minAspectRatio = 1.3333334f;
    static constexpr float maxAspectRatio = 2.1666667f;
    static constexpr float kShakeDuration = 0.2f;
    static constexpr float kShakeAmplitude = 3.f;
    static constexpr float kShakeFrequency = 1.f;
    static constexpr int kReviveDistance = 1000;

    // Editor-set.
    Ref<FollowCamera> virtualCamera;
    Ref<SceneObject> backGroundObject;
    Ref<SceneObject> cameraFollowTarget;
    float minSize = 20.f;
    float maxSize = 26.f;
    ParticleEffectCollection particleEffectCollection;
    // The rocket used when no selection exists (no wallet in the scene).
    const RocketTemplate* defaultRocket = nullptr;
    // Used as the cave's middle height when the scene has no cave builder (test ranges).
    float fallbackCaveHeight = 17.5f;

    Ref<SceneObject> player;
    Ref<PlayerMovement> playerMovement;
    bool ifRevived = false;

    // Raised after every CreatePlayer, once the new rocket's events are wired (the report
    // and the pilot follow the rocket through it).
    Event<> OnPlayerCreated;

    void CreatePlayer(Vec3 position);
    void LinkPlayerEvents();
    void PlayerDeathEvent();
    void RevivePlayer();
    void Restart();
    void SetPlayerStarted(bool value);
    SceneObject* GetPlayerReference() const { return player.Get(); }
    void SetCameraPosition();
    void SetOrthographicSize();
    void CreateExplosion(Vec3 position);
    void ObstacleExplosion(Vec3 position);
    void MissileExplosion(Vec3 position);
    void MinesExplosion(Vec3 position);
    void AuraCollected(Vec3 position);
    Routine CameraShake(float duration, float amplitude, float frequency);
    void ClearPlayer();

    // The orthographic size for an aspect ratio (width / height).
    float OrthographicSizeFor(float aspect) const;

    void Awake() override;
    void Start() override { ClearPlayer(); }
    void FixedUpdate() override;
    void Update() override;

  private:
    SceneObject* SpawnEffect(const Template* t, Vec3 position, SceneObject* parent);
    void Explode(const Template* t, Vec3 position, bool blast);
    const RocketTemplate* SelectedRocket() const;
    float CaveHeight();
    void DetachRocket(PlayerMovement* pm);
    // The parallax layers, found in the whole scene once (they are made with the scene)
    // and again only if one of them is gone.
    std::vector<Ref<ParallaxCreator>> parallaxLayers_;
};

}  // namespace vm
