#pragma once
// The orthographic world camera. orthographicSize is half the visible height in world
// units; the aspect ratio comes from the screen. World <-> screen conversion is plain math
// (it works headless). Screen pixels have their origin at the bottom-left.
#include "../core/Component.h"
#include "../core/Ref.h"
#include "../core/SceneObject.h"
#include "../math/Color.h"
#include "../math/Vec.h"

namespace vm {

class Camera : public Component {
  public:
    float orthographicSize = 5.f;
    Color backgroundColor{0.05f, 0.06f, 0.1f, 1};
    // False when something opaque (a sky) covers the whole view every frame: no clear.
    bool clearEveryFrame = true;

    // The camera whose object is tagged "MainCamera" (or the first made).
    static Camera* main();
    float aspect() const;  // screen width / height

    Vec3 WorldToScreenPoint(Vec3 world) const;    // pixels; z = distance along view
    Vec3 ScreenToWorldPoint(Vec3 screen) const;   // z ignored; result at z = 0
    Vec3 WorldToViewportPoint(Vec3 world) const;  // 0..1 across the screen
    float visibleHeight() const { return 2.f * orthographicSize; }
    float visibleWidth() const { return 2.f * orthographicSize * aspect(); }

    void Awake() override;
    void OnDestroy() override;
};

// A camera rig that follows a target with damping, frames an orthographic size and adds a
// smooth noise shake. Moves in LateUpdate; drives the Camera on its own object, or else
// the main camera (position and size). Disabling it leaves the view where it is.
// Noise: each axis is (n(t) - n(0)) x noiseAmplitude x amplitudeGain with n a smooth noise
// in [0, 1], so the offset stays within the amplitude; t advances by dt x noiseFrequency x
// frequencyGain. At frequency 0 the offset settles back to 0 and t restarts, so the resting
// gains (amplitude 1, frequency 0) leave the view exactly still.
class FollowCamera : public Component {
  public:
    float orthographicSize = 20.f;  // the lens size, written to the camera every frame
    float damping = 0.15f;          // seconds to close most of the gap
    Vec3 followOffset{0, 0, -50};   // kept from the target (z only matters for depth)
    float amplitudeGain = 1.f;      // noise channel
    float frequencyGain = 0.f;
    float noiseAmplitude = 0.6f;  // world units of shake per unit of amplitude gain
    float noiseFrequency = 8.f;   // Hz per unit of frequency gain

    void SetFollow(SceneObject* target);
    SceneObject* follow() const;
    // Jumps to `position` at once (no damping).
    void Warp(Vec3 position);
    Vec3 noiseOffset() const { return noise_; }

    void LateUpdate() override;

  private:
    Ref<SceneObject> follow_;
    Vec3 base_;  // the damped follow position, without noise
    bool hasBase_ = false;
    Vec3 noise_;
    float noiseTime_ = 0;
    Vec2 velocity_;       // SmoothDamp state of the follow, per axis
    Vec2 noiseVelocity_;  // SmoothDamp state of the noise settling back to rest
};

}  // namespace vm
