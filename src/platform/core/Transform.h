#pragma once
// Position, rotation and scale relative to a parent. World values are composed when first
// asked for after a change and cached; every change of the local pose (or of any ancestor's,
// or of the parent) bumps a change counter, so that a reader such as the physics world can
// tell in one comparison whether an object moved since it last looked.
#include <cstdint>
#include <string_view>
#include <vector>

#include "../math/Quat.h"
#include "../math/Vec.h"

namespace vm {

class SceneObject;

class Transform {
  public:
    explicit Transform(SceneObject* owner) : owner_(owner) {}

    SceneObject& gameObject() const { return *owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        Changed(kPosition, kPosition);
    }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) {
        localRotation_ = q;
        plainRotation_ = q == Quat::Identity();
        Changed(kRotation, kRotation | kPosition);
    }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        plainScale_ = s == Vec3::One();
        Changed(kScale, kScale | kPosition);
    }

    Vec3 position() const {
        if (!(valid_ & kPosition)) CachePosition();
        return position_;
    }
    void SetPosition(Vec3 p);
    Quat rotation() const {
        if (!(valid_ & kRotation)) CacheRotation();
        return rotation_;
    }
    void SetRotation(Quat q);
    // The world angle about the view axis in degrees, in [0, 360): kept as given by
    // SetRotationZ, recovered from the quaternion only once after other rotation changes.
    float zDegrees() const {
        if (!(valid_ & kAngle)) CacheAngle();
        return zDegrees_;
    }
    void SetRotationZ(float degrees);
    Vec3 lossyScale() const {
        if (!(valid_ & kScale)) CacheScale();
        return lossyScale_;
    }
    // Bumped by every change that may move this object in the world.
    uint64_t changeCount() const { return changes_; }
    // Euler angles in degrees, each in [0, 360).
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e.x, e.y, e.z)); }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e.x, e.y, e.z)); }
    // The local rotation as a turn about the view axis alone. Where no ancestor is turned the
    // world angle is kept as given, as SetRotationZ keeps it.
    void SetLocalRotationZ(float degrees);

    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    void Translate(Vec3 delta) { SetPosition(position() + delta); }
    // Turns about the view axis by degrees (in world space).
    void RotateZ(float degrees) { SetRotation(Quat::FromZ(degrees) * rotation()); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays (as an editor reparent would).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return children_[i]; }
    const std::vector<Transform*>& children() const { return children_; }
    // A descendant by path of names ("Progress/Current"); null when absent.
    Transform* Find(std::string_view path) const;
    // The first descendant with this name, depth first; null when absent.
    Transform* FindDeep(std::string_view name) const;
    size_t GetSiblingIndex() const;
    void SetAsLastSibling();

  private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    // The local rotation is the identity, the local scale is one: true of most transforms,
    // and composing points through them then needs no rotating or scaling.
    bool plainRotation_ = true;
    bool plainScale_ = true;

    // Which world values are cached.
    enum : uint8_t { kPosition = 1, kRotation = 2, kScale = 4, kAngle = 8 };
    // Drops `self` from this transform's cache and `below` from every descendant's, and
    // bumps their change counters. The angle goes with the rotation.
    void Changed(uint8_t self, uint8_t below);
    void CachePosition() const;
    void CacheRotation() const;
    void CacheScale() const;
    void CacheAngle() const;
    uint64_t changes_ = 1;
    mutable uint8_t valid_ = 0;
    mutable Vec3 position_;
    mutable Quat rotation_;
    mutable Vec3 lossyScale_{1, 1, 1};
    mutable float zDegrees_ = 0;
};

}  // namespace vm
