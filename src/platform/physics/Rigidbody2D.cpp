#include <algorithm>
#include <cmath>

#include "../core/Log.h"
#include "../core/SceneObject.h"
#include "PhysicsImpl.h"

namespace vm {

namespace {
b2BodyType ToBox2D(BodyType t) {
    switch (t) {
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
        default:
            return b2_dynamicBody;
    }
}
}  // namespace

void Rigidbody2D::CreateBody() {
    PhysicsWorld* w = PhysicsWorld::Of(scene());
    if (!w || body_) return;
    const Transform& t = transform();
    const Vec2 p = t.position().xy();
    const float deg = t.zDegrees();
    b2BodyDef d;
    d.type = ToBox2D(bodyType);
    d.position.Set(p.x, p.y);
    d.angle = deg * kDegToRad;
    d.linearDamping = linearDamping;
    d.angularDamping = angularDamping;
    d.fixedRotation = fixedRotation;
    d.gravityScale = gravityScale;
    d.bullet = false;
    // A sleeping body misses a static collider teleported onto it, so dynamic bodies stay
    // awake. Kinematic ones may sleep: Box2D never lets them touch static or kinematic
    // bodies, a dynamic one touching them is awake and keeps their contacts up to date, and
    // a teleport or a velocity wakes them. At rest each would be an island of its own every
    // step.
    d.allowSleep = d.type == b2_kinematicBody;
    d.enabled = false;  // OnEnable switches it on
    d.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = w->impl_->world.CreateBody(&d);
    syncedPosition_ = p;
    syncedAngle_ = deg;
    syncedChange_ = t.changeCount();
    ApplyMass();
    w->impl_->AddBody(this);
}

void Rigidbody2D::ApplyMass() {
    if (!body_ || body_->GetType() != b2_dynamicBody) return;
    float m = mass;
    if (!(m > 0.f) || !std::isfinite(m)) {
        Log::Warning("Rigidbody2D on '" + gameObject().name() + "': mass must be above 0; using 1");
        m = 1.f;
    }
    // The solid fixtures' shapes give the spread of the mass (rotational inertia); the mass
    // itself is the set value, whatever the areas.
    float area = 0, inertia = 0;
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
        if (f->IsSensor() || f->GetShape()->GetType() == b2Shape::e_chain) continue;
        b2MassData md;
        f->GetShape()->ComputeMass(&md, 1.f);
        area += md.mass;
        inertia += md.I;
    }
    b2MassData data;
    data.mass = m;
    data.center.SetZero();
    data.I = area > 0.f ? inertia * m / area : 0.5f * m;
    body_->SetMassData(&data);
}

void Rigidbody2D::AttachedColliders(std::vector<Collider2D*>& out) const {
    out.clear();
    if (!body_) return;
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
        auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
        if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
}

void Rigidbody2D::Awake() {
    CreateBody();
    if (!body_) return;
    // Colliders that were enabled before this body existed (earlier on the object, or on
    // children) move onto it.
    std::vector<Collider2D*> cols;
    gameObject().GetComponentsInChildren(cols);
    std::vector<Ref<Collider2D>> refs(cols.begin(), cols.end());
    for (auto& r : refs) {
        Collider2D* c = r.Get();
        if (!c || !c->created_) continue;
        Rigidbody2D* want = c->FindRigidbody();
        if (want && want->body_ != c->body_) {
            c->Release();
            if (Collider2D* again = r.Get(); again && again->isActiveAndEnabled()) again->Create();
        }
    }
}

void Rigidbody2D::OnEnable() {
    if (!body_) CreateBody();
    if (!body_) return;
    // Start from where the object is now (a pooled object is placed while parked).
    const Transform& t = transform();
    syncedPosition_ = t.position().xy();
    syncedAngle_ = t.zDegrees();
    syncedChange_ = t.changeCount();
    if (PhysicsWorld* w = PhysicsWorld::Of(scene())) w->impl_->FlushChainMoves();
    body_->SetTransform(b2Vec2(syncedPosition_.x, syncedPosition_.y), syncedAngle_ * kDegToRad);
    body_->SetEnabled(true);
    body_->SetAwake(true);
    if (PhysicsWorld* w = PhysicsWorld::Of(scene())) w->impl_->NoteBodyEnabled(this);
}

void Rigidbody2D::OnDisable() {
    PhysicsWorld* w = PhysicsWorld::Of(scene());
    if (!body_ || !w) return;
    // Pooled objects are parked often: no allocation here.
    std::vector<Collider2D*>& cols = w->impl_->colliderScratch;
    AttachedColliders(cols);
    for (Collider2D* c : cols) w->impl_->DropPairsOf(c);
    cols.clear();
    w->impl_->FlushChainMoves();
    body_->SetEnabled(false);
    w->impl_->NoteBodyEnabled(this);
    body_->SetLinearVelocity(b2Vec2(0, 0));
    body_->SetAngularVelocity(0);
    hasMoveTarget_ = hasMoveRotation_ = false;
    w->impl_->FlushExits();
}

void Rigidbody2D::OnDestroy() {
    PhysicsWorld* w = PhysicsWorld::Of(scene());
    if (!body_ || !w) return;
    std::vector<Collider2D*> cols;
    AttachedColliders(cols);
    std::vector<Ref<Collider2D>> refs(cols.begin(), cols.end());
    for (auto& r : refs)
        if (Collider2D* c = r.Get()) c->Release();
    if (body_) {
        w->impl_->RemoveBody(this);
        w->impl_->DestroyBody(body_);
        body_ = nullptr;
    }
    // Colliders that stay live find another body (or make their own static one).
    for (auto& r : refs)
        if (Collider2D* c = r.Get(); c && c->isActiveAndEnabled()) c->Create();
}

void Rigidbody2D::MovePosition(Vec2 point) {
    moveTarget_ = point;
    hasMoveTarget_ = true;
    if (body_ && !body_->IsEnabled()) NoteStrayMove();
}

void Rigidbody2D::MoveRotation(float degrees) {
    moveRotation_ = degrees;
    hasMoveRotation_ = true;
    if (body_ && !body_->IsEnabled()) NoteStrayMove();
}

void Rigidbody2D::NoteStrayMove() {
    if (PhysicsWorld* w = PhysicsWorld::Of(scene())) w->impl_->strayMoves = true;
}

void Rigidbody2D::AddImpulse(Vec2 impulse) {
    if (body_) body_->ApplyLinearImpulseToCenter(b2Vec2(impulse.x, impulse.y), true);
}

void Rigidbody2D::AddTorqueImpulse(float impulse) {
    if (body_) body_->ApplyAngularImpulse(impulse, true);
}

Vec2 Rigidbody2D::position() const {
    if (!body_) return transform().position().xy();
    const b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    if (!body_) return transform().zDegrees();
    // An angle-free body is not turned for the game's angles: they are kept as synced.
    return AngleFree() ? syncedAngle_ : body_->GetAngle() * kRadToDeg;
}

bool Rigidbody2D::AngleFree() const {
    if (!body_ || !body_->IsFixedRotation() || body_->GetAngularVelocity() != 0.f) return false;
    for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* s = f->GetShape();
        if (s->GetType() != b2Shape::e_circle) return false;
        const b2Vec2 c = static_cast<const b2CircleShape*>(s)->m_p;
        if (c.x != 0.f || c.y != 0.f) return false;
    }
    return true;
}

Vec2 Rigidbody2D::velocity() const {
    if (!body_) return {};
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (body_) body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kRadToDeg : 0.f;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (body_) body_->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void Rigidbody2D::SetBodyType(BodyType t) {
    bodyType = t;
    if (!body_) return;
    // Box2D ends and re-finds the contacts; pairs that still overlap go on without a new
    // enter (see PhysicsImpl.h).
    if (PhysicsWorld* w = PhysicsWorld::Of(scene())) w->impl_->FlushChainMoves();
    body_->SetType(ToBox2D(t));
    body_->SetSleepingAllowed(body_->GetType() == b2_kinematicBody);
    body_->SetAwake(true);
    ApplyMass();
}

void Rigidbody2D::SetMass(float m) {
    mass = m;
    ApplyMass();
}

}  // namespace vm
