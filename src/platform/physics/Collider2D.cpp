#include <algorithm>
#include <cmath>
#include <string>

#include "../core/Log.h"
#include "../core/SceneObject.h"
#include "PhysicsImpl.h"

namespace vm {

namespace {
constexpr float kSlopSq = b2_linearSlop * b2_linearSlop;
bool Finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
float Cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
}  // namespace

std::string_view Collider2D::tag() const {
    return gameObject().tag();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    if (!created_ || !body_ || ownStaticBody_) return nullptr;
    return reinterpret_cast<Rigidbody2D*>(body_->GetUserData().pointer);
}

void Collider2D::Awake() {}
void Collider2D::OnEnable() {
    Create();
}
void Collider2D::OnDisable() {
    Release();
}
void Collider2D::OnDestroy() {
    Release();
}

void Collider2D::Refresh() {
    if (created_)
        Rebuild();
    else if (isActiveAndEnabled())
        Create();
}

Rigidbody2D* Collider2D::FindRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* rb = t->gameObject().GetComponent<Rigidbody2D>(); rb && rb->body_) return rb;
    return nullptr;
}

void Collider2D::Create() {
    if (created_) return;
    PhysicsWorld* w = PhysicsWorld::Of(scene());
    if (!w) return;
    const Transform& t = transform();
    syncedPosition_ = t.position().xy();
    syncedAngle_ = t.rotation().ZDegrees();
    if (Rigidbody2D* rb = FindRigidbody()) {
        body_ = rb->body_;
        onOtherObject_ = &rb->gameObject() != &gameObject();
    } else {
        b2BodyDef d;
        d.type = b2_staticBody;
        d.position.Set(syncedPosition_.x, syncedPosition_.y);
        d.angle = syncedAngle_ * kDegToRad;
        ownStaticBody_ = w->impl_->world.CreateBody(&d);
        body_ = ownStaticBody_;
        onOtherObject_ = false;
    }
    created_ = true;
    BuildFixtures();
    w->impl_->AddCollider(this);
    if (Rigidbody2D* rb = attachedRigidbody()) rb->ApplyMass();
}

void Collider2D::Release() {
    if (!created_) return;
    PhysicsWorld* w = PhysicsWorld::Of(scene());
    if (!w) {  // the world went first and freed the Box2D side
        created_ = false;
        return;
    }
    w->impl_->DropPairsOf(this);
    Rigidbody2D* rb = attachedRigidbody();
    DestroyFixtures();
    if (ownStaticBody_) {
        w->impl_->world.DestroyBody(ownStaticBody_);
        ownStaticBody_ = nullptr;
    }
    body_ = nullptr;
    created_ = false;
    w->impl_->RemoveCollider(this);
    if (rb) rb->ApplyMass();
    w->impl_->FlushExits();
}

void Collider2D::Rebuild() {
    if (!created_) return;
    if (ownStaticBody_) {
        const Transform& t = transform();
        syncedPosition_ = t.position().xy();
        syncedAngle_ = t.rotation().ZDegrees();
        ownStaticBody_->SetTransform(b2Vec2(syncedPosition_.x, syncedPosition_.y),
                                     syncedAngle_ * kDegToRad);
    }
    // Box2D ends the old fixtures' contacts (lowering the pair counts) and finds the new
    // ones in the next step, so overlaps that remain neither exit nor enter again.
    DestroyFixtures();
    BuildFixtures();
    if (Rigidbody2D* rb = attachedRigidbody()) rb->ApplyMass();
}

void Collider2D::BuildFixtures() {
    // The frame of the body's owner as the transforms say now (the body itself may still
    // lag a transform written since the last step).
    const Transform& owner =
        onOtherObject_ && attachedRigidbody() ? attachedRigidbody()->transform() : transform();
    const Vec3 op = owner.position();
    const float a = owner.rotation().ZDegrees() * kDegToRad;
    bodyX_ = op.x;
    bodyY_ = op.y;
    bodyC_ = std::cos(a);
    bodyS_ = std::sin(a);
    const Transform& t = transform();
    builtParent_ = t.parent();
    builtScale_ = t.lossyScale();
    builtLocalPosition_ = t.localPosition();
    builtLocalRotation_ = t.localRotation();
    BuildShape(body_, PointInBody(offset));
}

void Collider2D::DestroyFixtures() {
    for (b2Fixture* f : fixtures_) body_->DestroyFixture(f);
    fixtures_.clear();
}

bool Collider2D::ShapeStale() const {
    const Transform& t = transform();
    if (t.parent() != builtParent_ || t.lossyScale() != builtScale_) return true;
    return onOtherObject_ &&
           (t.localPosition() != builtLocalPosition_ || t.localRotation() != builtLocalRotation_);
}

void Collider2D::Restore() {
    if (transform().parent() != builtParent_) {
        Rigidbody2D* want = FindRigidbody();
        if ((want ? want->body_ : ownStaticBody_) != body_) {
            // Another body now: leave the world (reporting exits) and come back on it.
            Release();
            if (isActiveAndEnabled()) Create();
            return;
        }
    }
    Rebuild();
}

Vec2 Collider2D::PointInBody(Vec2 local) const {
    const Vec3 w = transform().TransformPoint(Vec3(local.x, local.y, 0));
    const float dx = w.x - bodyX_, dy = w.y - bodyY_;
    return {bodyC_ * dx + bodyS_ * dy, -bodyS_ * dx + bodyC_ * dy};
}

float Collider2D::ScaleFactor() const {
    const Vec3 s = transform().lossyScale();
    return std::max(std::fabs(s.x), std::fabs(s.y));
}

void Collider2D::WarnShape(const char* what) const {
    Log::Warning("collider on '" + gameObject().name() + "': " + what + "; no fixture built");
}

void Collider2D::AddFixture(b2Body* body, const void* b2shape) {
    b2FixtureDef def;
    def.shape = static_cast<const b2Shape*>(b2shape);
    def.density = 0.f;  // the body's mass is set as a whole
    def.friction = 0.4f;
    def.restitution = 0.f;
    def.isSensor = isTrigger;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    fixtures_.push_back(body->CreateFixture(&def));
}

void Collider2D::AddPolygon(b2Body* body, const Vec2* pts, size_t n) {
    if (n < 3 || n > b2_maxPolygonVertices) {
        WarnShape("a polygon needs 3 to 8 points");
        return;
    }
    float area = 0;  // twice the largest triangle: a lower bound of the hull's area
    for (size_t i = 0; i < n; ++i) {
        if (!Finite(pts[i])) {
            WarnShape("a point is not a finite number");
            return;
        }
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k)
                area = std::max(area, std::fabs(Cross(pts[i], pts[j], pts[k])));
    }
    // Box2D asserts on a hull with no area.
    if (area < 2e-6f) {
        WarnShape("the polygon has no area");
        return;
    }
    b2Vec2 v[b2_maxPolygonVertices];
    for (size_t i = 0; i < n; ++i) v[i].Set(pts[i].x, pts[i].y);
    b2PolygonShape shape;
    shape.Set(v, static_cast<int32>(n));
    AddFixture(body, &shape);
}

void Collider2D::AddChain(b2Body* body, const std::vector<Vec2>& localPoints) {
    std::vector<b2Vec2>& sc = PhysicsWorld::Of(scene())->impl_->scratch;
    sc.clear();
    bool bad = false;
    for (const Vec2& lp : localPoints) {
        if (!Finite(lp)) {
            bad = true;
            continue;
        }
        const Vec2 q = PointInBody(lp + offset);
        if (!sc.empty() && b2DistanceSquared(sc.back(), b2Vec2(q.x, q.y)) <= kSlopSq) continue;
        sc.emplace_back(q.x, q.y);
    }
    if (bad)
        Log::Warning("collider on '" + gameObject().name() +
                     "': points that are not finite numbers were skipped");
    const auto n = static_cast<int32>(sc.size());
    if (n < 2) return;
    auto ghost = [](b2Vec2 end, b2Vec2 inner) { return end + (end - inner); };
    // Box2D chains collide on one side only; a reversed twin blocks the other side.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) std::reverse(sc.begin(), sc.end());
        b2ChainShape chain;
        chain.CreateChain(sc.data(), n, ghost(sc[0], sc[1]),
                          ghost(sc[static_cast<size_t>(n - 1)], sc[static_cast<size_t>(n - 2)]));
        AddFixture(body, &chain);
    }
}

void BoxCollider2D::BuildShape(b2Body* body, Vec2) {
    if (!Finite(size) || !Finite(offset)) {
        WarnShape("the size or offset is not a finite number");
        return;
    }
    const Vec2 h = size * 0.5f;
    const Vec2 pts[4] = {
        PointInBody(offset + Vec2(-h.x, -h.y)), PointInBody(offset + Vec2(h.x, -h.y)),
        PointInBody(offset + Vec2(h.x, h.y)), PointInBody(offset + Vec2(-h.x, h.y))};
    AddPolygon(body, pts, 4);
}

void CircleCollider2D::BuildShape(b2Body* body, Vec2 offsetInBody) {
    const float r = radius * ScaleFactor();
    if (!(r > b2_linearSlop) || !std::isfinite(r) || !Finite(offsetInBody)) {
        WarnShape("the radius must be a positive finite number");
        return;
    }
    b2CircleShape shape;
    shape.m_p.Set(offsetInBody.x, offsetInBody.y);
    shape.m_radius = r;
    AddFixture(body, &shape);
}

void PolygonCollider2D::BuildShape(b2Body* body, Vec2) {
    if (points.empty()) return;  // not given yet
    if (points.size() < 3 || points.size() > b2_maxPolygonVertices) {
        WarnShape("a polygon needs 3 to 8 points");
        return;
    }
    Vec2 pts[b2_maxPolygonVertices];
    for (size_t i = 0; i < points.size(); ++i) pts[i] = PointInBody(points[i] + offset);
    AddPolygon(body, pts, points.size());
}

void EdgeCollider2D::SetPoints(const std::vector<Vec2>& points) {
    points_ = points;
    Refresh();
}

void EdgeCollider2D::BuildShape(b2Body* body, Vec2) {
    AddChain(body, points_);
}

}  // namespace vm
