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
b2Vec2 B2(Vec2 p) {
    return {p.x, p.y};
}
// The ghost vertex past an open end: the end edge continued straight.
b2Vec2 Ghost(b2Vec2 end, b2Vec2 inner) {
    return end + (end - inner);
}
// Moves a ghost of a chunk that stays. Ghosts only shape the normals at a chain's ends, not
// its edges' bounds, so the broad phase is unaffected and Box2D reads the new ghost in the
// next step.
void SetGhost(b2Fixture* chunk, bool front, b2Vec2 ghost) {
    auto* c = static_cast<b2ChainShape*>(chunk->GetShape());
    (front ? c->m_prevVertex : c->m_nextVertex) = ghost;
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
    syncedAngle_ = t.zDegrees();
    checkedChange_ = t.changeCount();
    if (Rigidbody2D* rb = FindRigidbody()) {
        body_ = rb->body_;
        onOtherObject_ = &rb->gameObject() != &gameObject();
    } else {
        b2BodyDef d;
        d.type = b2_staticBody;
        d.position.Set(syncedPosition_.x, syncedPosition_.y);
        d.angle = syncedAngle_ * kDegToRad;
        ownStaticBody_ = w->impl_->world.CreateBody(&d);
        ++w->impl_->ownStaticBodies;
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
        w->impl_->DestroyBody(ownStaticBody_);
        --w->impl_->ownStaticBodies;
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
        PhysicsWorld::Of(scene())->impl_->FlushChainMoves();
        const Transform& t = transform();
        syncedPosition_ = t.position().xy();
        syncedAngle_ = t.zDegrees();
        ownStaticBody_->SetTransform(b2Vec2(syncedPosition_.x, syncedPosition_.y),
                                     syncedAngle_ * kDegToRad);
    }
    // Box2D ends the old fixtures' contacts (lowering the pair counts) and finds the new
    // ones in the next step, so overlaps that remain neither exit nor enter again.
    DestroyFixtures();
    BuildFixtures();
    if (Rigidbody2D* rb = attachedRigidbody()) rb->ApplyMass();
}

void Collider2D::ReadBodyFrame() {
    // The frame of the body's owner as the transforms say now (the body itself may still
    // lag a transform written since the last step).
    const Transform& owner =
        onOtherObject_ && attachedRigidbody() ? attachedRigidbody()->transform() : transform();
    const Vec3 op = owner.position();
    const float a = owner.zDegrees() * kDegToRad;
    bodyX_ = op.x;
    bodyY_ = op.y;
    bodyC_ = std::cos(a);
    bodyS_ = std::sin(a);
}

void Collider2D::BuildFixtures() {
    ReadBodyFrame();
    const Transform& t = transform();
    builtParent_ = t.parent();
    builtScale_ = t.lossyScale();
    builtLocalPosition_ = t.localPosition();
    builtLocalRotation_ = t.localRotation();
    BuildShape(body_, PointInBody(offset));
}

void Collider2D::DestroyFixture(b2Fixture* f) {
    PhysicsWorld::Of(scene())->impl_->DestroyFixture(f);
}

void Collider2D::DestroyFixtures() {
    for (b2Fixture* f : fixtures_) DestroyFixture(f);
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
    fixtures_.push_back(MakeFixture(body, b2shape));
}

b2Fixture* Collider2D::MakeFixture(b2Body* body, const void* b2shape) {
    b2FixtureDef def;
    def.shape = static_cast<const b2Shape*>(b2shape);
    def.density = 0.f;  // the body's mass is set as a whole
    def.friction = 0.4f;
    def.restitution = 0.f;
    def.isSensor = isTrigger;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    PhysicsWorld::Of(scene())->impl_->FlushChainMoves();
    return body->CreateFixture(&def);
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

bool EdgeCollider2D::Shiftable() const {
    return created_ && !chunks_.empty() && !ShapeStale() &&
           fixtures_.front()->IsSensor() == isTrigger;
}

void EdgeCollider2D::SetPoints(const std::vector<Vec2>& points) {
    SetPoints(points.data(), points.size());
}

void EdgeCollider2D::SetPoints(const Vec2* points, size_t count) {
    if (points != points_.data()) points_.assign(points, points + count);
    if (Shiftable()) {
        ReadBodyFrame();
        TakePoints();
        if (ShiftChunks()) return;
        pointsTaken_ = true;  // the rebuild below uses them
    }
    Refresh();
}

void EdgeCollider2D::ShiftPoints(const std::vector<Vec2>& points, size_t dropped) {
    ShiftPoints(points.data(), points.size(), dropped);
}

void EdgeCollider2D::ShiftPoints(const Vec2* points, size_t count, size_t dropped) {
    const size_t old = points_.size();
    if (!Shiftable() || dropped > old || count + dropped < old ||
        builtSource_.size() != built_.size()) {
        SetPoints(points, count);
        return;
    }
    // Only the added points are read: the kept ones are the old list's.
    if (points != points_.data()) {
        points_.DropFront(dropped);
        for (size_t i = old - dropped; i < count; ++i) points_.push_back(points[i]);
    }
    ReadBodyFrame();
    // The built points that came from the dropped ones lead the list. Sources count points
    // from the last whole list on, so those of the kept points stay as they are.
    const uint64_t cut = sourceBase_ + dropped;
    size_t k = 0;
    while (k < built_.size() && builtSource_[k] < cut) ++k;
    // The rest of the built list starts the new one, taken over rather than copied.
    const size_t n = built_.size();
    next_.swap(built_);
    nextSource_.swap(builtSource_);
    next_.DropFront(k);
    nextSource_.DropFront(k);
    sourceBase_ = cut;
    bool bad = false;
    for (size_t i = old - dropped; i < points_.size(); ++i) bad |= !TakePoint(i);
    if (bad)
        Log::Warning("collider on '" + gameObject().name() +
                     "': points that are not finite numbers were skipped");
    if (n - k >= 2 && next_.size() >= 2) {
        ApplyShift(static_cast<int>(k), static_cast<int>(n));
        return;
    }
    pointsTaken_ = true;
    Refresh();
}

bool EdgeCollider2D::TakePoint(size_t i) {
    const Vec2 lp = points_[i];
    if (!Finite(lp)) return false;
    const Vec2 q = PointInBody(lp + offset);
    if (!next_.empty()) {
        const Vec2 d = q - next_.back();
        if (d.x * d.x + d.y * d.y <= kSlopSq) return true;
    }
    next_.push_back(q);
    nextSource_.push_back(sourceBase_ + i);
    return true;
}

void EdgeCollider2D::TakePoints() {
    next_.clear();
    nextSource_.clear();
    sourceBase_ = 0;
    bool bad = false;
    for (size_t i = 0; i < points_.size(); ++i) bad |= !TakePoint(i);
    if (bad)
        Log::Warning("collider on '" + gameObject().name() +
                     "': points that are not finite numbers were skipped");
}

void EdgeCollider2D::BuildShape(b2Body*, Vec2) {
    if (!pointsTaken_) TakePoints();
    pointsTaken_ = false;
    // Called with no fixtures left (Create, or Rebuild after DestroyFixtures).
    chunks_.clear();
    newChunks_.clear();
    newFixtures_.clear();
    nextBase_ = 0;
    if (next_.size() >= 2) BuildRange(0, static_cast<int>(next_.size()) - 1);
    builtBase_ = 0;
    chunks_.swap(newChunks_);
    fixtures_.swap(newFixtures_);
    built_.swap(next_);
    builtSource_.swap(nextSource_);
    // The lists swap roles on every update: both halves get room now (a ShiftList keeps
    // room for twice what it is asked), so that a treadmill shifting the chain never
    // allocates. Every chunk has an edge at least, so chunks are fewer than points.
    const size_t chunks = built_.size() + 8;
    for (auto* c : {&chunks_, &newChunks_}) c->reserve(chunks);
    spares_.reserve(chunks);
    for (auto* f : {&fixtures_, &newFixtures_}) f->reserve(chunks);
    for (auto* l : {&built_, &next_}) l->reserve(built_.size());
    for (auto* l : {&builtSource_, &nextSource_}) l->reserve(builtSource_.size());
}

void EdgeCollider2D::BuildRange(int first, int last) {
    const int edges = last - first;
    if (edges <= 0) return;
    const int n = static_cast<int>(next_.size());
    const int count = (edges + kChunkEdges - 1) / kChunkEdges;
    std::vector<b2Vec2>& sc = PhysicsWorld::Of(scene())->impl_->scratch;
    auto at = [&](int i) { return B2(next_[static_cast<size_t>(i)]); };
    int s = first;
    for (int c = 1; c <= count; ++c) {
        const int e = first + edges * c / count;  // chunks of even size
        const b2Vec2 prev = s > 0 ? at(s - 1) : Ghost(at(0), at(1));
        const b2Vec2 next = e < n - 1 ? at(e + 1) : Ghost(at(n - 1), at(n - 2));
        if (!spares_.empty() && ReuseSpare(s, e, prev, next)) {
            s = e;
            continue;
        }
        sc.clear();
        for (int i = s; i <= e; ++i) sc.push_back(at(i));
        // Box2D chains collide on one side only; the world's contacts for the chains of
        // colliders try the other side too (PhysicsWorld.cpp).
        newFixtures_.push_back(MakeChain(sc, prev, next));
        newChunks_.push_back({nextBase_ + s, nextBase_ + e});
        s = e;
    }
}

b2Fixture* EdgeCollider2D::MakeChain(std::vector<b2Vec2>& pts, b2Vec2 prev, b2Vec2 next) {
    // The fixture takes a copy of the points; lending the shape ours spares a heap copy.
    struct Lent {
        b2ChainShape shape;
        ~Lent() {
            shape.m_vertices = nullptr;
            shape.m_count = 0;
        }
    } lent;
    lent.shape.m_vertices = pts.data();
    lent.shape.m_count = static_cast<int32>(pts.size());
    lent.shape.m_prevVertex = prev;
    lent.shape.m_nextVertex = next;
    return MakeFixture(body_, &lent.shape);
}

void EdgeCollider2D::DestroyChunk(size_t i) {
    DestroyFixture(fixtures_[i]);
}

bool EdgeCollider2D::ShiftChunks() {
    const int n = static_cast<int>(built_.size());
    const int n2 = static_cast<int>(next_.size());
    if (n < 2 || n2 < 2) return false;
    // k points dropped at the front: the rest of the old list starts the new one.
    int k = -1;
    for (int j = 0; j + 1 < n; ++j) {
        if (n - j > n2 || built_[static_cast<size_t>(j)] != next_.front()) continue;
        if (std::equal(built_.begin() + j, built_.end(), next_.begin())) {
            k = j;
            break;
        }
    }
    if (k < 0) return false;
    ApplyShift(k, n);
    return true;
}

void EdgeCollider2D::ApplyShift(int k, int n) {
    const int n2 = static_cast<int>(next_.size());
    const int kept = n - k;  // next_[0..kept) are old points
    const int added = n2 - kept;
    if (k == 0 && added == 0) {  // the same chain
        built_.swap(next_);
        builtSource_.swap(nextSource_);
        return;
    }
    // Chunks count points from the last whole build on: the kept ones keep their numbers,
    // and next_[0] is point `nextBase_`.
    nextBase_ = builtBase_ + k;
    auto rel = [this](int64_t point) { return static_cast<int>(point - nextBase_); };
    // Box2D ends the contacts of the fixtures destroyed here; the new ones are found in the
    // next step, so a body touching across them neither exits nor enters again.
    // Chunks dropped whole are kept until the new ones are built: one of the same length
    // is rewritten in place rather than destroyed and made again.
    spares_.clear();
    size_t i = 0;
    while (rel(chunks_[i].last) <= 0) {  // the last chunk ends past k
        spares_.push_back({fixtures_[i], static_cast<int>(chunks_[i].last - chunks_[i].first)});
        ++i;
    }
    // The kept chunks stay where they are in their lists; built chunks are made in
    // newChunks_ / newFixtures_ and put at the front or the back.
    newChunks_.clear();
    newFixtures_.clear();
    if (rel(chunks_[i].first) < 0) {  // a chunk cut through: rebuilt ahead of the rest
        const int last = rel(chunks_[i].last);
        DestroyChunk(i++);
        BuildRange(0, last);
        for (size_t j = i; j < chunks_.size(); ++j) {
            newChunks_.push_back(chunks_[j]);
            newFixtures_.push_back(fixtures_[j]);
        }
        chunks_.swap(newChunks_);
        fixtures_.swap(newFixtures_);
        newChunks_.clear();
        newFixtures_.clear();
    } else {
        chunks_.DropFront(i);
        fixtures_.DropFront(i);
        if (k > 0) SetGhost(fixtures_.front(), true, Ghost(B2(next_[0]), B2(next_[1])));
    }
    if (added > 0) {
        const Chunk back = chunks_.back();
        if (back.last - back.first < kShortChunkEdges) {
            // A short last chunk takes the new points in, so chunks stay few.
            DestroyFixture(fixtures_.back());
            fixtures_.pop_back();
            chunks_.pop_back();
            BuildRange(rel(back.first), n2 - 1);
        } else {
            // The edge joining the new points is a chunk of its own: when the list is later
            // cut where it was extended (a treadmill drops what it added), the cut falls on
            // chunk ends and no chunk needs rebuilding.
            SetGhost(fixtures_.back(), false, B2(next_[static_cast<size_t>(kept)]));
            BuildRange(kept - 1, kept);
            BuildRange(kept, n2 - 1);
        }
        for (size_t j = 0; j < newChunks_.size(); ++j) {
            chunks_.push_back(newChunks_[j]);
            fixtures_.push_back(newFixtures_[j]);
        }
    }
    for (const Spare& sp : spares_) {
        DestroyFixture(sp.chunk);
    }
    spares_.clear();
    built_.swap(next_);
    builtSource_.swap(nextSource_);
    builtBase_ = nextBase_;
}

bool EdgeCollider2D::ReuseSpare(int first, int last, b2Vec2 prev, b2Vec2 next) {
    const int edges = last - first;
    auto it = std::find_if(spares_.begin(), spares_.end(),
                           [edges](const Spare& sp) { return sp.edges == edges; });
    if (it == spares_.end()) return false;
    auto* c = static_cast<b2ChainShape*>(it->chunk->GetShape());
    for (int j = 0; j <= edges; ++j) c->m_vertices[j] = B2(next_[static_cast<size_t>(first + j)]);
    c->m_prevVertex = prev;
    c->m_nextVertex = next;
    // The proxies follow now, or before anything else changes the world (see
    // deferBroadPhaseMoves).
    PhysicsWorld::Impl& w = *PhysicsWorld::Of(scene())->impl_;
    w.pendingChainMoves.push_back(it->chunk);
    if (!deferBroadPhaseMoves) w.FlushChainMoves();
    newFixtures_.push_back(it->chunk);
    newChunks_.push_back({nextBase_ + first, nextBase_ + last});
    *it = spares_.back();
    spares_.pop_back();
    return true;
}

}  // namespace vm
