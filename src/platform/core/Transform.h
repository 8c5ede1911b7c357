#pragma once
// Position, rotation and scale relative to a parent. World values are composed on demand
// (hierarchies here are shallow).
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
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) { localRotation_ = q; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }

    Vec3 position() const;
    void SetPosition(Vec3 p);
    Quat rotation() const;
    void SetRotation(Quat q);
    Vec3 lossyScale() const;
    // Euler angles in degrees, each in [0, 360).
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e.x, e.y, e.z)); }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { localRotation_ = Quat::Euler(e.x, e.y, e.z); }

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
};

}  // namespace vm
