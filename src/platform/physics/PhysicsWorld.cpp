#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "../core/SceneObject.h"
#include "PhysicsImpl.h"

namespace vm {

namespace {
// One world per scene; tests may keep an older scene alive while a newer one runs.
std::vector<std::pair<const Scene*, PhysicsWorld*>> g_worlds;

bool Less(Handle a, Handle b) {
    return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

size_t PairHash(Handle a, Handle b) {
    uint64_t h = (uint64_t(a.index) << 32 | a.generation) * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t(b.index) << 32 | b.generation) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
}

// Box2D keeps a fixture's proxies, the world's "look for new contacts" flag and the broad
// phase's move buffer and tree to itself; the chain updates below need them. A derived
// type reaches protected members; private ones are named through explicit instantiations
// (which may name them, and check that they exist).
struct FixtureAccess : b2Fixture {
    static b2FixtureProxy* b2Fixture::*Proxies() { return &FixtureAccess::m_proxies; }
    static int32 b2Fixture::*ProxyCount() { return &FixtureAccess::m_proxyCount; }
};
template <typename Tag, typename Tag::type Member>
struct PrivateMember {
    friend typename Tag::type Get(Tag) { return Member; }
};
struct NewContactsFlag {
    using type = bool b2World::*;
    friend type Get(NewContactsFlag);
};
struct MoveBuffer {
    using type = int32* b2BroadPhase::*;
    friend type Get(MoveBuffer);
};
struct MoveCount {
    using type = int32 b2BroadPhase::*;
    friend type Get(MoveCount);
};
struct Tree {
    using type = b2DynamicTree b2BroadPhase::*;
    friend type Get(Tree);
};
template struct PrivateMember<NewContactsFlag, &b2World::m_newContacts>;
template struct PrivateMember<MoveBuffer, &b2BroadPhase::m_moveBuffer>;
template struct PrivateMember<MoveCount, &b2BroadPhase::m_moveCount>;
template struct PrivateMember<Tree, &b2BroadPhase::m_tree>;

// Box2D's chain edges collide on one side only. The chains of EdgeCollider2D (the chain
// fixtures that carry a collider) block from both: their contacts with circles and polygons
// collide as Box2D's one-sided edge does from whichever side the other shape is on (the
// edge turned round when it is behind), as a chain and a reversed copy of it would,
// with one broad-phase proxy per edge instead of two. The contact types are swapped in
// Box2D's table of contact makers, which it keeps to itself.
struct ContactMakers {
    using type = b2ContactRegister (*)[b2Shape::e_typeCount][b2Shape::e_typeCount];
    friend type Get(ContactMakers);
};
struct ContactMakersReady {
    using type = bool*;
    friend type Get(ContactMakersReady);
};
struct MakeContactMakers {
    using type = void (*)();
    friend type Get(MakeContactMakers);
};
template struct PrivateMember<ContactMakers, &b2Contact::s_registers>;
template struct PrivateMember<ContactMakersReady, &b2Contact::s_initialized>;
template struct PrivateMember<MakeContactMakers, &b2Contact::InitializeRegisters>;

template <typename Shape, void (*Collide)(b2Manifold*, const b2EdgeShape*, const b2Transform&,
                                          const Shape*, const b2Transform&)>
class TwoSidedChainContact : public b2Contact {
  public:
    static b2Contact* Create(b2Fixture* a, int32 ia, b2Fixture* b, int32 ib,
                             b2BlockAllocator* allocator) {
        void* memory = allocator->Allocate(sizeof(TwoSidedChainContact));
        return new (memory) TwoSidedChainContact(a, ia, b, ib);
    }
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator) {
        static_cast<TwoSidedChainContact*>(contact)->~TwoSidedChainContact();
        allocator->Free(contact, sizeof(TwoSidedChainContact));
    }

  private:
    TwoSidedChainContact(b2Fixture* a, int32 ia, b2Fixture* b, int32 ib)
        : b2Contact(a, ia, b, ib) {}
    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override {
        b2EdgeShape edge;
        static_cast<b2ChainShape*>(m_fixtureA->GetShape())->GetChildEdge(&edge, m_indexA);
        const auto* other = static_cast<const Shape*>(m_fixtureB->GetShape());
        Collide(manifold, &edge, xfA, other, xfB);
        if (manifold->pointCount > 0 || m_fixtureA->GetUserData().pointer == 0) return;
        std::swap(edge.m_vertex1, edge.m_vertex2);
        std::swap(edge.m_vertex0, edge.m_vertex3);
        Collide(manifold, &edge, xfA, other, xfB);
        // Points from the back keep their own ids, so that a shape crossing over starts
        // afresh there rather than with the impulses of the front.
        for (int32 i = 0; i < manifold->pointCount; ++i) manifold->points[i].id.cf.indexA |= 0x80;
    }
};

void UseTwoSidedChains() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!*Get(ContactMakersReady{})) {
        Get(MakeContactMakers{})();
        *Get(ContactMakersReady{}) = true;
    }
    auto& makers = *Get(ContactMakers{});
    auto use = [&makers](b2Shape::Type other, b2ContactCreateFcn* create,
                         b2ContactDestroyFcn* destroy) {
        for (b2ContactRegister* r :
             {&makers[b2Shape::e_chain][other], &makers[other][b2Shape::e_chain]}) {
            r->createFcn = create;
            r->destroyFcn = destroy;
        }
    };
    using WithCircle = TwoSidedChainContact<b2CircleShape, b2CollideEdgeAndCircle>;
    using WithPolygon = TwoSidedChainContact<b2PolygonShape, b2CollideEdgeAndPolygon>;
    use(b2Shape::e_circle, WithCircle::Create, WithCircle::Destroy);
    use(b2Shape::e_polygon, WithPolygon::Create, WithPolygon::Destroy);
}
// Before main, so that no contact of any world is made by one maker and freed by another.
const bool kTwoSidedChains = (UseTwoSidedChains(), true);

b2BroadPhase& BroadPhaseOf(b2World& world) {
    return const_cast<b2ContactManager&>(world.GetContactManager()).m_broadPhase;
}

Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

// Makes bodies, then fixtures, for what was live before the world existed.
void AdoptBodies(SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components())
        if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get())) {
            rb->Awake();
            if (rb->isActiveAndEnabled()) rb->OnEnable();
        }
    for (Transform* t : o.transform().children()) AdoptBodies(t->gameObject());
}
void AdoptColliders(SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components())
        if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && col->isActiveAndEnabled())
            col->OnEnable();
    for (Transform* t : o.transform().children()) AdoptColliders(t->gameObject());
}
}  // namespace

PhysicsWorld::Impl::Impl(Scene& s) : scene(&s) {
    UseTwoSidedChains();
    world.SetContactListener(this);
    bodies.reserve(256);
    enabledBodies.reserve(256);
    bodyEnabled.reserve(256);
    colliders.reserve(512);
    pairs.reserve(256);
    pairTable.assign(1024, -1);
    enters.reserve(256);
    dispatching.reserve(256);
    exits.reserve(128);
    scratch.reserve(512);
    colliderScratch.reserve(16);
    pendingChainMoves.reserve(64);
    movedChains.reserve(64);
    lonelyChains.reserve(64);
}

int PhysicsWorld::Impl::FindPair(Handle a, Handle b) const {
    if (Less(b, a)) std::swap(a, b);
    const size_t mask = pairTable.size() - 1;
    for (size_t slot = PairHash(a, b) & mask;; slot = (slot + 1) & mask) {
        const int32_t i = pairTable[slot];
        if (i < 0) return -1;
        const Pair& p = pairs[static_cast<size_t>(i)];
        if (p.a == a && p.b == b) return i;
    }
}

void PhysicsWorld::Impl::IndexPair(size_t i) {
    if (2 * pairs.size() > pairTable.size()) {
        pairTable.assign(2 * pairTable.size(), -1);
        ReindexPairs();
        return;
    }
    const size_t mask = pairTable.size() - 1;
    size_t slot = PairHash(pairs[i].a, pairs[i].b) & mask;
    while (pairTable[slot] >= 0) slot = (slot + 1) & mask;
    pairTable[slot] = static_cast<int32_t>(i);
}

void PhysicsWorld::Impl::ReindexPairs() {
    std::fill(pairTable.begin(), pairTable.end(), -1);
    const size_t mask = pairTable.size() - 1;
    for (size_t i = 0; i < pairs.size(); ++i) {
        size_t slot = PairHash(pairs[i].a, pairs[i].b) & mask;
        while (pairTable[slot] >= 0) slot = (slot + 1) & mask;
        pairTable[slot] = static_cast<int32_t>(i);
    }
}

void PhysicsWorld::Impl::MovePendingChains(size_t count) {
    // A rewritten chain part moves its proxies as the fixtures of a body moved in place do
    // (b2Fixture::Synchronize with the same transform twice: each proxy in turn, in order),
    // so that the tree and the contacts found come out as they would for new fixtures; and
    // the world looks for its new contacts at the start of the next step, as it does for a
    // new fixture.
    b2BroadPhase& broadPhase = BroadPhaseOf(world);
    const b2Vec2 still(0, 0);
    if (count > 0) world.*Get(NewContactsFlag{}) = true;
    for (; count > 0 && pendingHead < pendingChainMoves.size(); ++pendingHead, pendingProxy = 0) {
        b2Fixture* f = pendingChainMoves[pendingHead];
        b2FixtureProxy* proxies = f->*FixtureAccess::Proxies();
        const auto n = static_cast<size_t>(f->*FixtureAccess::ProxyCount());
        const b2Transform& xf = f->GetBody()->GetTransform();
        for (; count > 0 && pendingProxy < n; ++pendingProxy, --count) {
            b2FixtureProxy& proxy = proxies[pendingProxy];
            f->GetShape()->ComputeAABB(&proxy.aabb, xf, proxy.childIndex);
            broadPhase.MoveProxy(proxy.proxyId, proxy.aabb, still);
        }
        if (pendingProxy < n) break;  // the rest of this part waits
        // Only an optimisation: with too many between steps, the rest is queried as usual.
        if (movedChains.size() < movedChains.capacity()) movedChains.push_back(f);
    }
    if (pendingHead < pendingChainMoves.size()) return;
    pendingChainMoves.clear();
    pendingHead = pendingProxy = 0;
}

void PhysicsWorld::MoveWaitingChainProxies(size_t count) {
    impl_->MovePendingChains(count);
}

void PhysicsWorld::Impl::DestroyFixture(b2Fixture* f) {
    FlushChainMoves();
    std::erase(movedChains, f);
    f->GetBody()->DestroyFixture(f);
}

void PhysicsWorld::Impl::DestroyBody(b2Body* b) {
    FlushChainMoves();
    std::erase_if(movedChains, [b](b2Fixture* f) { return f->GetBody() == b; });
    world.DestroyBody(b);
}

void PhysicsWorld::Impl::SkipLonelyChainQueries() {
    if (movedChains.empty()) return;
    b2BroadPhase& broadPhase = BroadPhaseOf(world);
    // A part is lonely when nothing that could collide with its body (another body, one of
    // the two dynamic: b2Body::ShouldCollide without the joints, which only rule pairs out)
    // overlaps the fat boxes of its proxies, which is what the step's queries would look at.
    struct Probe {
        const b2BroadPhase* broadPhase;
        const b2Body* body;
        bool company = false;
        bool QueryCallback(int32 id) {
            const auto* p = static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(id));
            const b2Body* other = p->fixture->GetBody();
            company = other != body &&
                      (other->GetType() == b2_dynamicBody || body->GetType() == b2_dynamicBody);
            return !company;
        }
    };
    lonelyChains.clear();
    // Parts of one body moved one after the other whose boxes overlap (a new segment's) are
    // asked about together: the larger box can only find company more often.
    size_t groupStart = 0;
    b2AABB group;
    const b2Body* groupBody = nullptr;
    auto ask = [&](size_t end) {
        if (!groupBody) return;
        int company = DynamicCompany(group, groupBody);
        if (company < 0) {
            Probe probe{&broadPhase, groupBody};
            broadPhase.Query(&probe, group);
            company = probe.company;
        }
        if (!company)
            lonelyChains.insert(lonelyChains.end(),
                                movedChains.begin() + static_cast<std::ptrdiff_t>(groupStart),
                                movedChains.begin() + static_cast<std::ptrdiff_t>(end));
    };
    for (size_t i = 0; i < movedChains.size(); ++i) {
        const b2Fixture* f = movedChains[i];
        const b2FixtureProxy* proxies = f->*FixtureAccess::Proxies();
        const int32 count = f->*FixtureAccess::ProxyCount();
        if (count == 0) continue;  // no proxy waits for a query
        b2AABB box = broadPhase.GetFatAABB(proxies[0].proxyId);
        for (int32 j = 1; j < count; ++j) box.Combine(broadPhase.GetFatAABB(proxies[j].proxyId));
        if (f->GetBody() == groupBody && b2TestOverlap(group, box)) {
            group.Combine(box);
            continue;
        }
        ask(i);
        groupStart = i;
        group = box;
        groupBody = f->GetBody();
    }
    ask(movedChains.size());
    movedChains.clear();
    if (lonelyChains.empty()) return;
    // Out of the move buffer as b2BroadPhase::UnBufferMove takes them, with the tree's moved
    // flag cleared as the pair update would have left it.
    int32* buffer = broadPhase.*Get(MoveBuffer{});
    const int32 moves = broadPhase.*Get(MoveCount{});
    b2DynamicTree& tree = broadPhase.*Get(Tree{});
    for (int32 i = 0; i < moves; ++i) {
        const int32 id = buffer[i];
        if (id == b2BroadPhase::e_nullProxy) continue;
        const auto* p = static_cast<const b2FixtureProxy*>(tree.GetUserData(id));
        if (std::find(lonelyChains.begin(), lonelyChains.end(), p->fixture) == lonelyChains.end())
            continue;
        buffer[i] = b2BroadPhase::e_nullProxy;
        tree.ClearMoved(id);
    }
}

int PhysicsWorld::Impl::DynamicCompany(const b2AABB& box, const b2Body* body) {
    // A static part meets dynamic bodies only, and those are few: looking at their proxies,
    // which the step has just moved, is cheaper than asking the tree, whose query wades
    // through the part's own neighbours. Every body in the world must be one of the
    // registry's (a Rigidbody2D's) or a collider's own static body for that to be the whole
    // answer.
    constexpr size_t kMostBodies = 256;
    if (body->GetType() != b2_staticBody) return -1;
    if (static_cast<size_t>(world.GetBodyCount()) != bodies.size() + ownStaticBodies) return -1;
    const std::vector<Rigidbody2D*>& enabled = EnabledBodies();
    if (enabled.size() > kMostBodies) return -1;
    const b2BroadPhase& broadPhase = BroadPhaseOf(world);
    for (const Rigidbody2D* rb : enabled) {
        const b2Body* b = rb->body_;
        if (b == body || b->GetType() != b2_dynamicBody) continue;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            const b2FixtureProxy* proxies = f->*FixtureAccess::Proxies();
            const int32 count = f->*FixtureAccess::ProxyCount();
            for (int32 j = 0; j < count; ++j)
                if (b2TestOverlap(box, broadPhase.GetFatAABB(proxies[j].proxyId))) return 1;
        }
    }
    return 0;
}

void PhysicsWorld::Impl::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* ca = ColliderOf(fa);
    Collider2D* cb = ColliderOf(fb);
    if (!ca || !cb || ca == cb) return;
    if (Less(cb->handle(), ca->handle())) std::swap(ca, cb);
    int k = FindPair(ca->handle(), cb->handle());
    if (k < 0) {
        Pair p;
        p.a = ca->handle();
        p.b = cb->handle();
        p.ra = ca;
        p.rb = cb;
        p.sensor = fa->IsSensor() || fb->IsSensor();
        pairs.push_back(p);
        k = static_cast<int>(pairs.size()) - 1;
        IndexPair(pairs.size() - 1);
    }
    Pair& p = pairs[static_cast<size_t>(k)];
    if (p.touching++ == 0 && !p.entered) enters.push_back({p.ra, p.rb, p.sensor});
}

void PhysicsWorld::Impl::EndContact(b2Contact* contact) {
    Collider2D* ca = ColliderOf(contact->GetFixtureA());
    Collider2D* cb = ColliderOf(contact->GetFixtureB());
    if (!ca || !cb) return;
    int k = FindPair(ca->handle(), cb->handle());
    if (k >= 0 && pairs[static_cast<size_t>(k)].touching > 0)
        --pairs[static_cast<size_t>(k)].touching;
}

void PhysicsWorld::Impl::DropPairsOf(const Collider2D* c) {
    const Handle h = c->handle();
    size_t w = 0;
    for (size_t r = 0; r < pairs.size(); ++r) {
        Pair& p = pairs[r];
        if (p.a == h || p.b == h) {
            if (p.entered && p.sensor) exits.push_back({p.ra, p.rb, true});
            continue;
        }
        if (w != r) pairs[w] = std::move(p);
        ++w;
    }
    if (w == pairs.size()) return;
    pairs.resize(w);
    ReindexPairs();
}

void PhysicsWorld::Impl::Deliver(const Ref<Collider2D>& self, const Ref<Collider2D>& other,
                                 int kind, bool requireLive) {
    auto usable = [&](Collider2D* s) {
        return s && (!requireLive || (s->created_ && s->isActiveAndEnabled()));
    };
    // Handlers may destroy, deactivate or add anything: index the list afresh each time
    // and re-check both colliders before every call.
    for (size_t i = 0;; ++i) {
        Collider2D* s = self.Get();
        Collider2D* o = other.Get();
        if (!usable(s) || !o) return;
        const auto& comps = s->gameObject().components();
        if (i >= comps.size()) return;
        Component* c = comps[i].get();
        if (!c->isActiveAndEnabled()) continue;
        switch (kind) {
            case kCollisionEnter:
                c->OnCollisionEnter(*o);
                break;
            case kTriggerEnter:
                c->OnTriggerEnter(*o);
                break;
            default:
                c->OnTriggerExit(*o);
                break;
        }
    }
}

void PhysicsWorld::Impl::DispatchEnters() {
    dispatching.swap(enters);
    for (size_t i = 0; i < dispatching.size(); ++i) {
        const Contact e = dispatching[i];
        Collider2D* a = e.a.Get();
        Collider2D* b = e.b.Get();
        if (!a || !b) continue;
        const int k = FindPair(a->handle(), b->handle());
        if (k < 0) continue;  // one side left the world meanwhile
        Pair& p = pairs[static_cast<size_t>(k)];
        if (p.touching == 0 || p.entered) continue;
        p.entered = true;
        const int kind = e.sensor ? kTriggerEnter : kCollisionEnter;
        Deliver(e.a, e.b, kind, true);
        Deliver(e.b, e.a, kind, true);
    }
    dispatching.clear();
}

void PhysicsWorld::Impl::SweepPairs() {
    size_t w = 0;
    for (size_t r = 0; r < pairs.size(); ++r) {
        Pair& p = pairs[r];
        if (p.touching <= 0) {
            if (p.entered && p.sensor) exits.push_back({p.ra, p.rb, true});
            continue;
        }
        if (w != r) pairs[w] = std::move(p);
        ++w;
    }
    if (w != pairs.size()) {
        pairs.resize(w);
        ReindexPairs();
    }
    FlushExits();
}

void PhysicsWorld::Impl::FlushExits() {
    if (flushing) return;  // an outer flush picks up what handlers add
    flushing = true;
    for (size_t i = 0; i < exits.size(); ++i) {
        const Contact e = exits[i];
        Deliver(e.a, e.b, kTriggerExit, false);
        Deliver(e.b, e.a, kTriggerExit, false);
    }
    exits.clear();
    flushing = false;
}

const std::vector<Rigidbody2D*>& PhysicsWorld::Impl::EnabledBodies() {
    if (enabledBodiesStale) {
        enabledBodies.clear();
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodyEnabled[i]) enabledBodies.push_back(bodies[i]);
        enabledBodiesStale = false;
    }
    return enabledBodies;
}

void PhysicsWorld::Impl::AddBody(Rigidbody2D* rb) {
    rb->registryIndex_ = static_cast<int>(bodies.size());
    bodies.push_back(rb);
    bodyEnabled.push_back(rb->body_->IsEnabled() ? 1 : 0);
    enabledBodiesStale = true;
}

void PhysicsWorld::Impl::NoteBodyEnabled(Rigidbody2D* rb) {
    if (rb->registryIndex_ >= 0)
        bodyEnabled[static_cast<size_t>(rb->registryIndex_)] = rb->body_->IsEnabled() ? 1 : 0;
    enabledBodiesStale = true;
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody2D* rb) {
    if (rb->registryIndex_ < 0) return;
    const auto i = static_cast<size_t>(rb->registryIndex_);
    bodies[i] = bodies.back();
    bodies[i]->registryIndex_ = static_cast<int>(i);
    bodies.pop_back();
    bodyEnabled[i] = bodyEnabled.back();
    bodyEnabled.pop_back();
    rb->registryIndex_ = -1;
    enabledBodiesStale = true;
}

void PhysicsWorld::Impl::AddCollider(Collider2D* c) {
    c->registryIndex_ = static_cast<int>(colliders.size());
    colliders.push_back(c);
}

void PhysicsWorld::Impl::RemoveCollider(Collider2D* c) {
    if (c->registryIndex_ < 0) return;
    const auto i = static_cast<size_t>(c->registryIndex_);
    colliders[i] = colliders.back();
    colliders[i]->registryIndex_ = static_cast<int>(i);
    colliders.pop_back();
    c->registryIndex_ = -1;
}

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene)), scene_(scene) {
    g_worlds.emplace_back(&scene, this);
    for (SceneObject* r : scene.roots()) AdoptBodies(*r);
    for (SceneObject* r : scene.roots()) AdoptColliders(*r);
}

PhysicsWorld::~PhysicsWorld() {
    // Whatever still has a body forgets it; b2World frees the Box2D side.
    for (Rigidbody2D* rb : impl_->bodies) {
        rb->body_ = nullptr;
        rb->registryIndex_ = -1;
    }
    for (Collider2D* c : impl_->colliders) {
        c->fixtures_.clear();
        c->body_ = nullptr;
        c->ownStaticBody_ = nullptr;
        c->created_ = false;
        c->registryIndex_ = -1;
    }
    std::erase_if(g_worlds, [this](const auto& e) { return e.second == this; });
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) {
    for (auto it = g_worlds.rbegin(); it != g_worlds.rend(); ++it)
        if (it->first == &scene) return it->second;
    return nullptr;
}

PhysicsWorld* PhysicsWorld::Instance() {
    if (const Scene* s = Scene::Current())
        if (PhysicsWorld* w = Of(*s)) return w;
    return nullptr;
}

b2World& PhysicsWorld::world() {
    impl_->FlushChainMoves();  // the caller may read or change the broad phase
    return impl_->world;
}
size_t PhysicsWorld::contactCount() const {
    return static_cast<size_t>(impl_->world.GetContactCount());
}
size_t PhysicsWorld::bodyCount() const {
    return static_cast<size_t>(impl_->world.GetBodyCount());
}

void PhysicsWorld::PhysicsStep(float dt) {
    Impl& I = *impl_;
    if (!(dt > 0.f)) return;
    I.FlushChainMoves();
    I.SyncMovedBodies();
    I.SyncColliders();
    I.ApplyMoves(dt);
    I.SkipLonelyChainQueries();
    I.inStep = true;
    I.world.Step(dt, kVelocityIterations, kPositionIterations);
    I.inStep = false;
    I.WritePosesBack();
    I.DispatchEnters();
    I.SweepPairs();
}

void PhysicsWorld::Impl::SyncMovedBodies() {
    // Game code may have moved objects by writing their transforms: carry the bodies along.
    // A transform whose change counter is where the last sync left it has not moved.
    for (Rigidbody2D* rb : EnabledBodies()) {
        b2Body* b = rb->body_;
        const Transform& t = rb->transform();
        if (t.changeCount() == rb->syncedChange_) continue;
        rb->syncedChange_ = t.changeCount();
        const Vec2 p = t.position().xy();
        const float deg = t.zDegrees();
        if (p == rb->syncedPosition_ && deg == rb->syncedAngle_) continue;
        // A spin the game sets on a body that is the same at any angle needs no teleport
        // (which would re-insert its broad-phase boxes); the body takes the angle with its
        // next move.
        const bool angleFree = rb->AngleFree();
        if (p == rb->syncedPosition_ && angleFree) {
            rb->syncedAngle_ = deg;
            continue;
        }
        const b2Vec2 np = p != rb->syncedPosition_ ? b2Vec2(p.x, p.y) : b->GetPosition();
        const float na = deg != rb->syncedAngle_ || angleFree ? deg * kDegToRad : b->GetAngle();
        b->SetTransform(np, na);
        b->SetAwake(true);
        rb->syncedPosition_ = p;
        rb->syncedAngle_ = deg;
    }
}

void PhysicsWorld::Impl::SyncColliders() {
    // Own static bodies follow their transforms; colliders whose object was rescaled or
    // re-parented are rebuilt. Both only for transforms that changed.
    for (size_t i = 0; i < colliders.size();) {
        Collider2D* c = colliders[i];
        const Transform& t = c->transform();
        if (t.changeCount() != c->checkedChange_) {
            c->checkedChange_ = t.changeCount();
            if (b2Body* own = c->ownStaticBody_) {
                const Vec2 p = t.position().xy();
                const float deg = t.zDegrees();
                if (p != c->syncedPosition_ || deg != c->syncedAngle_) {
                    own->SetTransform(b2Vec2(p.x, p.y), deg * kDegToRad);
                    c->syncedPosition_ = p;
                    c->syncedAngle_ = deg;
                }
            }
            // Restore may take c out of the list (another collider fills its slot) and put
            // it back at the end.
            if (c->ShapeStale()) c->Restore();
        }
        if (i < colliders.size() && colliders[i] == c) ++i;
    }
}

void PhysicsWorld::Impl::ApplyMoves(float dt) {
    // MovePosition / MoveRotation: the velocity that arrives in this step.
    const float inv = 1.f / dt;
    if (strayMoves) {
        for (size_t i = 0; i < bodies.size(); ++i)
            if (!bodyEnabled[i]) bodies[i]->hasMoveTarget_ = bodies[i]->hasMoveRotation_ = false;
        strayMoves = false;
    }
    for (Rigidbody2D* rb : EnabledBodies()) {
        b2Body* b = rb->body_;
        const b2Vec2 v = b->GetLinearVelocity();
        rb->savedVX_ = v.x;
        rb->savedVY_ = v.y;
        rb->savedW_ = b->GetAngularVelocity();
        if (b->GetType() == b2_staticBody) {
            if (rb->hasMoveTarget_ || rb->hasMoveRotation_) {
                const b2Vec2 np = rb->hasMoveTarget_ ? b2Vec2(rb->moveTarget_.x, rb->moveTarget_.y)
                                                     : b->GetPosition();
                const float na =
                    rb->hasMoveRotation_ ? rb->moveRotation_ * kDegToRad : b->GetAngle();
                b->SetTransform(np, na);
            }
        } else {
            if (rb->hasMoveTarget_) {
                const b2Vec2 p = b->GetPosition();
                b->SetLinearVelocity(
                    b2Vec2((rb->moveTarget_.x - p.x) * inv, (rb->moveTarget_.y - p.y) * inv));
            }
            if (rb->hasMoveRotation_) {
                float d =
                    std::remainder(rb->moveRotation_ * kDegToRad - b->GetAngle(), 2.f * b2_pi);
                b->SetAngularVelocity(d * inv);
            }
        }
        rb->preStepX_ = b->GetPosition().x;
        rb->preStepY_ = b->GetPosition().y;
        rb->preStepAngle_ = b->GetAngle();
    }
}

void PhysicsWorld::Impl::WritePosesBack() {
    // Only what the step changed, so other rotation axes and z stay as the game set them.
    for (Rigidbody2D* rb : EnabledBodies()) {
        b2Body* b = rb->body_;
        const bool movedRotation = rb->hasMoveRotation_;
        const bool moved = rb->hasMoveTarget_ || movedRotation;
        if (b->GetType() != b2_staticBody) {
            if (rb->hasMoveTarget_) b->SetLinearVelocity(b2Vec2(rb->savedVX_, rb->savedVY_));
            if (rb->hasMoveRotation_) b->SetAngularVelocity(rb->savedW_);
        }
        rb->hasMoveTarget_ = rb->hasMoveRotation_ = false;
        const b2Vec2 p = b->GetPosition();
        const float a = b->GetAngle();
        Transform& t = rb->transform();
        const bool wrote = t.changeCount() != rb->syncedChange_;
        if (p.x != rb->preStepX_ || p.y != rb->preStepY_ || moved) {
            t.SetPosition(Vec3(p.x, p.y, t.position().z));
            rb->syncedPosition_ = t.position().xy();
        }
        if (a != rb->preStepAngle_ || movedRotation) {
            t.SetRotationZ(a * kRadToDeg);
            rb->syncedAngle_ = t.zDegrees();
        }
        // What the step wrote is in sync; a transform the game wrote meanwhile is not.
        if (!wrote) rb->syncedChange_ = t.changeCount();
    }
}

}  // namespace vm
