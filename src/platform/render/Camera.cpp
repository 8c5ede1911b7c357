#include "Camera.h"

#include <algorithm>
#include <vector>

#include "../core/Screen.h"
#include "../core/Time.h"
#include "../core/Transform.h"
#include "../math/Mathf.h"

namespace vm {

namespace {
// Cameras in creation order; a camera leaves when destroyed.
std::vector<Ref<Camera>>& Cameras() {
    static std::vector<Ref<Camera>> list;
    return list;
}
}  // namespace

void Camera::Awake() {
    Cameras().emplace_back(this);
}

void Camera::OnDestroy() {
    auto& list = Cameras();
    std::erase_if(list, [this](const Ref<Camera>& r) { return !r || r.Get() == this; });
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (auto& r : Cameras()) {
        Camera* c = r.Get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (c->gameObject().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

float Camera::aspect() const {
    return Screen::aspect();
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 c = transform().position();
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    const float size = orthographicSize;
    return {(world.x - c.x) / (2.f * size * aspect()) * w + w / 2.f,
            (world.y - c.y) / (2.f * size) * h + h / 2.f, world.z - c.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Vec3 c = transform().position();
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    const float size = orthographicSize;
    if (w <= 0 || h <= 0) return {c.x, c.y, 0};
    return {(screen.x - w / 2.f) / w * (2.f * size * aspect()) + c.x,
            (screen.y - h / 2.f) / h * (2.f * size) + c.y, 0};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 p = WorldToScreenPoint(world);
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    return {w > 0 ? p.x / w : 0.f, h > 0 ? p.y / h : 0.f, p.z};
}

// --- FollowCamera ---

namespace {
// Smooth noise in [-1, 1] that is exactly 0 at time 0, one channel per axis.
float CentredNoise(float t, float channel) {
    return PerlinNoise(t, channel) - PerlinNoise(0.f, channel);
}
constexpr float kNoiseChannelX = 0.37f, kNoiseChannelY = 5.71f;
}  // namespace

void FollowCamera::SetFollow(SceneObject* target) {
    follow_ = target;
}

SceneObject* FollowCamera::follow() const {
    return follow_.Get();
}

void FollowCamera::Warp(Vec3 position) {
    Transform& t = transform();
    const float z = t.position().z;
    base_ = {position.x, position.y, z};
    hasBase_ = true;
    velocity_ = {};
    t.SetPosition({base_.x + noise_.x, base_.y + noise_.y, z});
}

void FollowCamera::LateUpdate() {
    const float dt = Time::deltaTime;
    Transform& t = transform();
    const float z = t.position().z;
    if (!hasBase_) {
        const Vec3 p = t.position();
        base_ = {p.x - noise_.x, p.y - noise_.y, z};
        hasBase_ = true;
    }
    if (SceneObject* target = follow_.Get()) {
        const Vec3 goal = target->transform().position() + followOffset;
        base_.x = SmoothDamp(base_.x, goal.x, velocity_.x, damping, dt);
        base_.y = SmoothDamp(base_.y, goal.y, velocity_.y, damping, dt);
    }
    base_.z = z;

    // The noise only moves while its time advances. At rest (frequency 0) the offset
    // settles back to the centre and the noise time restarts at 0, where the noise is 0,
    // so a shake always starts from the undisturbed view and the rest is exactly still.
    const float rate = noiseFrequency * frequencyGain;
    const float amplitude = noiseAmplitude * amplitudeGain;
    if (rate > 0.f && dt > 0.f) {
        noiseTime_ += dt * rate;
        noise_ = {CentredNoise(noiseTime_, kNoiseChannelX) * amplitude,
                  CentredNoise(noiseTime_, kNoiseChannelY) * amplitude, 0};
        noiseVelocity_ = {};
    } else {
        noiseTime_ = 0.f;
        if (noise_.x != 0.f || noise_.y != 0.f) {
            noise_.x = SmoothDamp(noise_.x, 0.f, noiseVelocity_.x, damping, dt);
            noise_.y = SmoothDamp(noise_.y, 0.f, noiseVelocity_.y, damping, dt);
        }
    }
    t.SetPosition({base_.x + noise_.x, base_.y + noise_.y, z});

    // A rig on its own object steers the main camera as well (keeping the camera's depth).
    Camera* cam = GetComponent<Camera>();
    if (!cam) {
        cam = Camera::main();
        if (cam) {
            Transform& ct = cam->transform();
            ct.SetPosition({base_.x + noise_.x, base_.y + noise_.y, ct.position().z});
        }
    }
    if (cam) cam->orthographicSize = orthographicSize;
}

}  // namespace vm
