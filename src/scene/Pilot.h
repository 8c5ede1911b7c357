#pragma once
// The built-in pilot (--pilot auto): steers with the same touch drags a finger would make,
// aiming the rocket's steering target at the middle of the cave one look-ahead distance in
// front. Feeds the input each frame through App::inputHook.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Vec.h"

namespace vm {

class PlayerMovement;

class Pilot : public Component {
  public:
    // The largest finger movement in one frame, pixels (a brisk human drag).
    float maxDragPerFrame = 40.f;
    // Where the finger rests and re-grips when it nears the screen's edge.
    float regripMargin = 40.f;

    // The cave's middle at world x (ground and ceiling linearly between path points);
    // false when no cave is known there.
    static bool CaveMiddleAt(float x, float& middle);
    // The ground and ceiling heights at world x, false when no cave is known there.
    static bool CaveBandAt(float x, float& ground, float& ceiling);

    // Obstacle avoidance: how far ahead it looks, the room it leaves around an obstacle
    // (besides the obstacle's own size) and from the walls.
    float lookAhead = 60.f;
    float clearance = 4.5f;
    float wallMargin = 6.5f;
    float missileClearance = 6.f;
    // How much a close wall weighs against other dangers (a wall is certain, a missile's
    // flight is foreseen).
    float wallWeight = 8.f;
    // How far from the rocket a missile is followed, and for how long its flight is foreseen.
    float missileRange = 120.f;
    float missileHorizon = 2.5f;
    // How much a shield pickup on the way is worth, per unit of closeness.
    float shieldPull = 0.01f;

    void Awake() override;
    void OnDestroy() override;
    // One frame of steering; called after the input reset.
    void Steer();

  private:
    float ChooseAim(const PlayerMovement& pm, Vec3 p, float middle);

    // The cave's band sampled once a frame around the rocket, for the many look-ups of the
    // flight simulations.
    static constexpr int kBandSamples = 512;
    static constexpr float kBandStep = 1.f;
    void SampleBand(float fromX);
    bool BandAt(float x, float& ground, float& ceiling) const;
    float bandX0_ = 0;
    int bandCount_ = 0;
    float bandGround_[kBandSamples] = {};
    float bandCeiling_[kBandSamples] = {};

    float lastAim_ = 0;
    bool down_ = false;
    Vec2 finger_;
};

}  // namespace vm
