#pragma once
// The built-in pilot (--pilot auto): steers with the same touch drags a finger would make,
// aiming the rocket at the middle of the cave just ahead, or at the nearest place across
// the cave that keeps clear of what lies ahead. Feeds the input each frame through
// App::inputHook.
//
// Every frame it looks once at what is ahead: the cave's band, where rocks, shields and
// meteors will be, and the flight of every homing missile (simulated against the course it
// is on). Then it scores candidate courses against that one picture, the cheapest first,
// and stops as soon as no remaining candidate can win. A course keeps one place across the
// cave's band (its bottom, its middle, ...), so it follows the cave up and down.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Vec.h"

namespace vm {

class PlayerMovement;
class SceneObject;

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

    // How far ahead it looks (world units), the room it leaves around a rock or meteor
    // (besides its own size), a missile, and the walls.
    float lookAhead = 60.f;
    float clearance = 4.5f;
    float missileClearance = 6.f;
    float wallMargin = 6.5f;
    // How much a close wall weighs against other dangers (a wall is certain, a missile's
    // flight is foreseen).
    float wallWeight = 8.f;
    // How far from the rocket a missile is followed.
    float missileRange = 120.f;
    // How much a shield pickup on the way is worth, per unit of closeness.
    float shieldPull = 0.01f;
    // Candidate places across the cave, besides keeping the last one.
    int candidates = 12;
    // Cost per unit of height away from the cave's middle, and of changing the place at all
    // (so that it does not dither between equal choices).
    float offMiddleCost = 0.2f;
    float changeCost = 0.5f;

    void Awake() override;
    void OnDestroy() override;
    // One frame of steering; called after the input reset.
    void Steer();

  private:
    // Samples along the rocket's way: every kStep units of x up to lookAhead.
    static constexpr int kMaxSamples = 64;
    static constexpr float kStep = 2.f;
    static constexpr int kMaxHazardPoints = 1024;
    static constexpr int kMaxMissiles = 16;
    static constexpr int kMaxCrossings = 32;
    static constexpr int kMaxCandidates = 32;

    // A rock or shield near the rocket's way at sample k: where it will be then.
    struct HazardPoint {
        int k;
        float dx2, y;  // squared x distance to the rocket then, and the hazard's height
        float clear;
        bool shield;
    };
    // A meteor meets the rocket's x at one moment, at sample k + f between samples.
    struct Crossing {
        int k;
        float f, y, clear, weight;
    };
    // A homing missile's foreseen positions at the samples, up to where it meets a wall.
    struct MissileFlight {
        int samples;
        Vec2 at[kMaxSamples];
    };
    // The flights being foreseen, one column each: where the missile is, where it heads,
    // how far it goes and how much it turns in one forecast step, and its flight in
    // missiles_. Columns, so that four flights take each step together.
    struct Forecasts {
        alignas(16) float qx[kMaxMissiles], qy[kMaxMissiles];
        alignas(16) float dx[kMaxMissiles], dy[kMaxMissiles];
        alignas(16) float stride[kMaxMissiles], turn[kMaxMissiles];
        int flight[kMaxMissiles];
        void Move(int to, int from);
    };

    // The picture of what lies ahead, made once a frame.
    void LookAhead(const PlayerMovement& pm, Vec3 p);
    void FindHazards(Vec3 p);
    void FindMeteors(Vec3 p);
    void FlyMissiles(Vec3 p);
    // Starts the forecast of one missile's flight; FlyAll then flies them all together, a
    // step of each in turn (their flights are independent, so the steps overlap).
    void LaunchForecast(const SceneObject& missile, float speed, float rate);
    void FlyAll();
    // The rocket's heights at the samples when it keeps the place `across` (0 at the
    // band's bottom, 1 at its top) with the lag of its flight.
    void Course(float across, float* y) const;
    // The steering height that keeps the place `across`, just ahead of the rocket.
    float AimFor(float across) const;
    // What a course risks (walls, rocks, meteors, missiles, less a shield on the way);
    // stops counting once it reaches `limit`.
    float Risk(const float* y, float limit) const;
    float WallRisk(const float* y) const;
    float HazardRisk(const float* y) const;
    float MissileRisk(const float* y) const;
    float ChooseAim(const PlayerMovement& pm, Vec3 p);

    // The band sampled once a frame around the rocket, for the missiles' flights too.
    static constexpr int kBandSamples = 128;
    void SampleBand(float fromX, float step);
    bool BandAt(float x, float& ground, float& ceiling) const;
    float bandX0_ = 0, bandStep_ = 1.f;
    int bandCount_ = 0;
    float bandGround_[kBandSamples] = {};
    float bandCeiling_[kBandSamples] = {};

    // This frame's picture.
    int samples_ = 0;
    float rocketX_ = 0, rocketY_ = 0, speed_ = 1.f;
    Vec2 screenCentre_, screenHalf_;
    bool shielded_ = false;
    float follow_ = 1.f;  // how much of the gap to its target the rocket closes per sample
    float ground_[kMaxSamples] = {}, ceiling_[kMaxSamples] = {};
    float low_[kMaxSamples] = {}, high_[kMaxSamples] = {};  // the band less the wall margin
    float course_[kMaxSamples] = {};                        // the course it is on
    int hazardCount_ = 0;
    HazardPoint hazards_[kMaxHazardPoints];
    int crossingCount_ = 0;
    Crossing crossings_[kMaxCrossings];
    int missileCount_ = 0;
    MissileFlight missiles_[kMaxMissiles];
    Forecasts forecasts_;
    // The foreseen missile positions that come within missileClearance of the rocket's x at
    // their sample (only those can threaten any course), with what does not depend on the
    // course worked out once a frame.
    struct MissilePoint {
        int k;
        float dx2, y, weight;
    };
    void FindMissilePoints();
    int missilePointCount_ = 0;
    MissilePoint missilePoints_[kMaxMissiles * kMaxSamples];

    float lastAcross_ = 0.5f;
    bool down_ = false;
    Vec2 finger_;
};

}  // namespace vm
