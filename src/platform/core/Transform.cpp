/*
 * Composes world poses up the parent chain, spreads cache invalidation down it, and relinks the
 * hierarchy. World setters convert to local values through the parent and call Changed, which
 * clears validity bits here and below; getters refill the caches when next asked. The local pose
 * is the source of truth, and the plain flags must match it, since point conversion skips scaling
 * and rotation on their word.
 */
#include "Transform.h"

#include <algorithm>
#include <cmath>

#include "SceneObject.h"

namespace vm {

namespace {
// An angle in degrees in [0, 360). Angles are mostly in that range already (no fmod then).
float Wrap360(float degrees) {
    if (degrees >= 0.f && degrees < 360.f) return degrees;
    float d = std::fmod(degrees, 360.f);
    if (d < 0.f) d += 360.f;
    // A tiny negative angle plus 360 can round to exactly 360 in float, which would fall outside
    // the range. An ordinary one such as -90 has already become 270.
    if (d >= 360.f) d = 0.f;
    return d;
}
}  // namespace

void Transform::Changed(uint8_t self, uint8_t below) {
    if (self & kRotation) self |= kAngle;
    if (below & kRotation) below |= kAngle;
    valid_ &= static_cast<uint8_t>(~self);
    ++changes_;
    // Descendants lose `below` at every depth. A turn, for example, leaves this object's own
    // position cached but moves its children, so only they drop kPosition.
    for (Transform* c : children_) c->Changed(below, below);
}

void Transform::CachePosition() const {
    position_ = parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
    valid_ |= kPosition;
}

void Transform::CacheRotation() const {
    if (!parent_) {
        rotation_ = localRotation_;
    } else {
        const Quat above = parent_->rotation();
        rotation_ = above == Quat::Identity() ? localRotation_ : above * localRotation_;
    }
    valid_ |= kRotation;
}

// World scale is a product per axis that ignores rotation: 2 under a parent of 3 gives 6.
void Transform::CacheScale() const {
    if (!parent_)
        lossyScale_ = localScale_;
    else
        lossyScale_ =
            plainScale_ ? parent_->lossyScale() : Vec3::Scale(parent_->lossyScale(), localScale_);
    valid_ |= kScale;
}

void Transform::CacheAngle() const {
    zDegrees_ = rotation().ZDegrees();
    valid_ |= kAngle;
}

void Transform::SetPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Changed(kPosition, kPosition);
}

void Transform::SetRotation(Quat q) {
    localRotation_ = parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q;
    plainRotation_ = localRotation_ == Quat::Identity();
    Changed(kRotation, kRotation | kPosition);
}

void Transform::SetRotationZ(float degrees) {
    SetRotation(Quat::FromZ(degrees));
    // Must follow SetRotation, whose Changed clears the angle bit. A given 450 is kept as 90
    // without a round trip through the quaternion.
    zDegrees_ = Wrap360(degrees);
    valid_ |= kAngle;
}

void Transform::SetLocalRotationZ(float degrees) {
    SetLocalRotation(Quat::FromZ(degrees));
    // Under a turned parent the world angle is not `degrees`, so the bit stays clear and
    // CacheAngle works it out on demand.
    if (parent_ && !(parent_->rotation() == Quat::Identity())) return;
    zDegrees_ = Wrap360(degrees);
    valid_ |= kAngle;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // Scale, then rotation, then offset: unrotated, with scale 2 and position 10, a local 3
    // becomes 6 and then 16. InverseTransformPoint undoes these in reverse order, from 16 to 6 to
    // 3.
    const Vec3 scaled = plainScale_ ? local : Vec3::Scale(localScale_, local);
    const Vec3 p = localPosition_ + (plainRotation_ ? scaled : localRotation_ * scaled);
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    const Vec3 d = p - localPosition_;
    const Vec3 r = plainRotation_ ? d : localRotation_.Inverse() * d;
    if (plainScale_) return r;
    // A zero scale has no inverse, so that axis comes back as 0 instead of dividing by zero.
    auto inv = [](float s) { return s != 0.f ? 1.f / s : 0.f; };
    return {r.x * inv(localScale_.x), r.y * inv(localScale_.y), r.z * inv(localScale_.z)};
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose has to be read while the old parent is still linked; afterwards it would be
    // composed through the new one.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    Scene& scene = owner_->scene();
    Transform* old = parent_;
    if (parent_) {
        // A child is listed once: the search stops at it (a pool holder lists hundreds).
        auto& siblings = parent_->children_;
        if (auto it = std::find(siblings.begin(), siblings.end(), this); it != siblings.end())
            siblings.erase(it);
    } else {
        owner_->DetachRoot();
    }
    parent_ = parent;
    if (parent_) {
        // Room for the old parent's children as well: pooled objects shuttle between their
        // pool and the parent they are placed under, and then only the first trip allocates.
        auto& kids = parent_->children_;
        if (kids.size() == kids.capacity()) {
            // This transform has already left the old list. With 4 children here at full capacity
            // and 100 left there, max(8, 105) reserves 105.
            const size_t more = old ? old->children_.size() : 0;
            kids.reserve(std::max(2 * kids.size(), kids.size() + more + 1));
        }
        kids.push_back(this);
    } else {
        owner_->AttachRoot();
    }
    (void)scene;
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        // A world scale of 6 under a parent of 3 gives a local 2. Under a zero parent scale the
        // world value is kept as the local one.
        auto div = [](float a, float b) { return b != 0.f ? a / b : a; };
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        plainScale_ = localScale_ == Vec3::One();
    }
    // Needed even when the local pose is kept, because the new parent changes the world values; it
    // also covers localScale_, written directly above.
    Changed(kPosition | kRotation | kScale, kPosition | kRotation | kScale);
    // Comes last, so hooks that run from here see the finished links and pose.
    owner_->RefreshActive(parent_ ? parent_->owner_->activeInHierarchy() : true);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        // The first child with a matching name is taken without backtracking: if two are called A
        // and only the second holds B, "A/B" gives null. An empty path returns this transform.
        for (Transform* c : t->children_) {
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        t = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(t);
}

Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->owner_->name() == name) return c;
        if (Transform* d = c->FindDeep(name)) return d;
    }
    return nullptr;
}

size_t Transform::GetSiblingIndex() const {
    // A root reports 0 whatever its place in the scene's root list.
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    auto& s = parent_->children_;
    // Only the order changes, not the pose, so no cache needs dropping.
    std::erase(s, this);
    s.push_back(this);
}

}  // namespace vm
