// The cost of one physics step in a scene shaped like a run: one dynamic rocket with three
// trigger zones, 60 (or 960) pooled objects (half of them triggers), and two cave walls of
// 400 points each. The step includes syncing moved transforms, Box2D, writing poses back and
// the contact dispatch. Its floor: a bare Box2D world holding copies of the same bodies and
// fixtures (each chain with a reversed twin: bare Box2D's chains block from one side only),
// moved the same way and stepped with the same iterations, with a contact listener that
// only counts. Also counts heap allocations per step after warm-up: operator
// new (our code) and Box2D's own allocator. Then the updates of an edge chain: rebuilt
// whole, and shifted by one cave segment.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "alloc_counter.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"

// Box2D takes its memory through these (its block and stack allocators); defining them here
// replaces the library's, so its allocations are counted too.
namespace {
std::atomic<long> g_box2dAllocations{0};
}
void* b2Alloc_Default(int32 size) {
    g_box2dAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(static_cast<size_t>(size));
}
void b2Free_Default(void* mem) {
    std::free(mem);
}

using namespace vm;

namespace {

constexpr float kDt = 1.f / 60.f;
constexpr float kCaveLength = 400.f;

struct Counter : Component {
    long* hits = nullptr;
    void OnCollisionEnter(Collider2D&) override { ++*hits; }
    void OnTriggerEnter(Collider2D&) override { ++*hits; }
    void OnTriggerExit(Collider2D&) override { ++*hits; }
};

struct Run {
    Scene scene;
    PhysicsWorld* world = scene.EmplaceSystem<PhysicsWorld>(scene);
    SceneObject* rocket = nullptr;
    Rigidbody2D* body = nullptr;
    std::vector<SceneObject*> pooled;
    long hits = 0;
    long step = 0;

    template <typename T>
    T* Shape(SceneObject* o, bool trigger) {
        auto* c = o->AddComponent<T>();
        c->SetEnabled(false);
        c->isTrigger = trigger;
        return c;
    }

    explicit Run(int objects = 60) {
        rocket = scene.CreateObject("rocket");
        rocket->SetTag("Player");
        rocket->transform().SetPosition({0, 17.5f, 0});
        rocket->SetActive(false);  // body settings are read when it wakes
        body = rocket->AddComponent<Rigidbody2D>();
        body->gravityScale = 0;
        body->fixedRotation = true;
        rocket->SetActive(true);
        auto* hull = Shape<BoxCollider2D>(rocket, false);
        hull->size = {2, 0.8f};
        hull->SetEnabled(true);
        rocket->AddComponent<Counter>()->hits = &hits;
        const float zoneRadius[3] = {2.f, 3.f, 12.f};  // shield, pickup, collector
        for (float r : zoneRadius) {
            SceneObject* z = scene.CreateObject("zone", rocket);
            z->SetTag("Player");
            auto* c = Shape<CircleCollider2D>(z, true);
            c->radius = r;
            c->SetEnabled(true);
            z->AddComponent<Counter>()->hits = &hits;
        }

        // Walls: a wavy ground and ceiling along the whole cave.
        for (int w = 0; w < 2; ++w) {
            SceneObject* wall = scene.CreateObject(w ? "ceiling" : "ground");
            wall->SetTag("Cave");
            std::vector<Vec2> pts;
            for (int i = 0; i < 400; ++i) {
                const float x = kCaveLength * static_cast<float>(i) / 399.f;
                pts.push_back({x, (w ? 42.5f : -7.5f) + 3.f * std::sin(x * 0.05f + w)});
            }
            wall->AddComponent<EdgeCollider2D>()->SetPoints(pts);
        }

        // Pooled objects: 30 aura-like static triggers and 30 drifting asteroid bodies, laid
        // along the rocket's path so that the zones keep meeting them.
        for (int i = 0; i < objects; ++i) {
            SceneObject* o = scene.CreateObject(i % 2 ? "aura" : "asteroid");
            const bool aura = i % 2 == 1;
            o->SetTag(aura ? "Aura" : "Obstacle");
            o->transform().SetPosition(
                {8.f + static_cast<float>(i) * 6.f, 17.5f + 8.f * std::sin(i * 1.3f), 0});
            if (!aura) o->AddComponent<Rigidbody2D>()->SetMass(2);
            auto* c = Shape<CircleCollider2D>(o, aura);
            c->radius = aura ? 0.5f : 1.5f;
            c->SetEnabled(true);
            o->AddComponent<Counter>()->hits = &hits;
            pooled.push_back(o);
        }
    }

    // What the game does between steps: steer the rocket, and recycle what fell behind it
    // (objects ahead of the rocket are placed by writing their transforms, as a pool does).
    void BeforeStep() {
        const Vec2 p = body->position();
        const float y = 17.5f + 10.f * std::sin(static_cast<float>(step) * 0.02f);
        body->MovePosition({p.x + 40.f * kDt, p.y + (y - p.y) * 0.1f});
        if (p.x > kCaveLength - 40.f) {
            rocket->transform().SetPosition({5.f, 17.5f, 0});
            body->SetVelocity({0, 0});
        }
        for (size_t i = 0; i < pooled.size(); ++i) {
            SceneObject* o = pooled[i];
            const Vec3 op = o->transform().position();
            if (op.x < p.x - 20.f || op.x > kCaveLength || op.y < -5.f || op.y > 40.f) {
                o->transform().SetPosition(
                    {std::fmod(p.x + 60.f + static_cast<float>(i) * 5.f, kCaveLength - 40.f),
                     17.5f + 8.f * std::sin(static_cast<float>(step + static_cast<long>(i))), 0});
                if (auto* rb = o->GetComponent<Rigidbody2D>()) {
                    rb->SetVelocity({0, 0});
                    rb->AddImpulse({10.f, 4.f * std::sin(static_cast<float>(i))});
                }
            }
        }
        ++step;
    }

    void Step() {
        BeforeStep();
        Time::deltaTime = kDt;
        world->PhysicsStep(kDt);
    }
};

// The same world without the engine: every body and fixture of a Run copied into a bare
// b2World, moved by the same rules (the rocket by a velocity that reaches its target, the
// pooled objects teleported with an impulse), stepped with the same iterations.
struct RawRun : b2ContactListener {
    b2World world{b2Vec2(0, 0)};
    b2Body* rocket = nullptr;
    std::vector<b2Body*> pooled;
    long contactsSeen = 0;
    long step = 0;

    void BeginContact(b2Contact*) override { ++contactsSeen; }
    void EndContact(b2Contact*) override { ++contactsSeen; }

    b2Body* Copy(const b2Body* from) {
        b2BodyDef d;
        d.type = from->GetType();
        d.position = from->GetPosition();
        d.angle = from->GetAngle();
        d.linearDamping = from->GetLinearDamping();
        d.angularDamping = from->GetAngularDamping();
        d.fixedRotation = from->IsFixedRotation();
        d.gravityScale = from->GetGravityScale();
        d.allowSleep = false;
        d.enabled = from->IsEnabled();
        b2Body* b = world.CreateBody(&d);
        for (const b2Fixture* f = from->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = 0;
            fd.friction = f->GetFriction();
            fd.isSensor = f->IsSensor();
            b->CreateFixture(&fd);
            // The engine's chains block from both sides; bare Box2D's block from one, so
            // each gets a reversed twin here.
            if (f->GetType() == b2Shape::e_chain) {
                const auto* chain = static_cast<const b2ChainShape*>(f->GetShape());
                std::vector<b2Vec2> pts(chain->m_vertices, chain->m_vertices + chain->m_count);
                std::reverse(pts.begin(), pts.end());
                b2ChainShape twin;
                twin.CreateChain(pts.data(), static_cast<int32>(pts.size()), chain->m_nextVertex,
                                 chain->m_prevVertex);
                fd.shape = &twin;
                b->CreateFixture(&fd);
            }
        }
        b2MassData md;
        from->GetMassData(&md);
        if (d.type == b2_dynamicBody) b->SetMassData(&md);
        return b;
    }

    explicit RawRun(Run& from) {
        world.SetContactListener(this);
        rocket = Copy(from.body->body());
        // Walls and the pooled objects' own static bodies, in the engine world's order.
        for (b2Body* b = from.world->world().GetBodyList(); b; b = b->GetNext())
            if (b != from.body->body() && b->GetType() == b2_staticBody && b->GetFixtureList() &&
                b->GetFixtureList()->GetShape()->GetType() == b2Shape::e_chain)
                Copy(b);
        for (SceneObject* o : from.pooled) {
            if (auto* rb = o->GetComponent<Rigidbody2D>()) {
                pooled.push_back(Copy(rb->body()));
            } else {
                // An aura's collider sits on a static body of its own: find it by position.
                const Vec3 p = o->transform().position();
                b2Body* own = nullptr;
                for (b2Body* b = from.world->world().GetBodyList(); b && !own; b = b->GetNext())
                    if (b->GetType() == b2_staticBody && b->GetPosition() == b2Vec2(p.x, p.y) &&
                        b->GetFixtureList() &&
                        b->GetFixtureList()->GetShape()->GetType() == b2Shape::e_circle)
                        own = b;
                pooled.push_back(own ? Copy(own) : nullptr);
            }
        }
    }

    void Step() {
        const b2Vec2 p = rocket->GetPosition();
        const float y = 17.5f + 10.f * std::sin(static_cast<float>(step) * 0.02f);
        const b2Vec2 saved = rocket->GetLinearVelocity();
        rocket->SetLinearVelocity(b2Vec2(40.f, (y - p.y) * 0.1f / kDt));
        if (p.x > kCaveLength - 40.f) {
            rocket->SetTransform(b2Vec2(5.f, 17.5f), 0);
            rocket->SetLinearVelocity(b2Vec2(0, 0));
        }
        for (size_t i = 0; i < pooled.size(); ++i) {
            b2Body* o = pooled[i];
            if (!o) continue;
            const b2Vec2 op = o->GetPosition();
            if (op.x < p.x - 20.f || op.x > kCaveLength || op.y < -5.f || op.y > 40.f) {
                o->SetTransform(
                    b2Vec2(std::fmod(p.x + 60.f + static_cast<float>(i) * 5.f, kCaveLength - 40.f),
                           17.5f + 8.f * std::sin(static_cast<float>(step + static_cast<long>(i)))),
                    0);
                if (o->GetType() == b2_dynamicBody) {
                    o->SetLinearVelocity(b2Vec2(0, 0));
                    o->ApplyLinearImpulseToCenter(
                        b2Vec2(10.f, 4.f * std::sin(static_cast<float>(i))), true);
                }
            }
        }
        world.Step(kDt, 8, 3);
        rocket->SetLinearVelocity(saved);
        ++step;
    }
};

// The floor of BM_PhysicsStep: the same bodies in a bare Box2D world.
void BM_RawBox2DStep(benchmark::State& state) {
    Run run(static_cast<int>(state.range(0)));
    RawRun raw(run);
    for (int i = 0; i < 600; ++i) raw.Step();
    long contacts = 0, steps = 0;
    for (auto _ : state) {
        raw.Step();
        contacts += raw.world.GetContactCount();
        ++steps;
    }
    state.counters["contacts"] = static_cast<double>(contacts) / static_cast<double>(steps);
    state.counters["bodies"] = static_cast<double>(raw.world.GetBodyCount());
}

void BM_PhysicsStep(benchmark::State& state) {
    const long b2Start = g_box2dAllocations.load();
    Run run(static_cast<int>(state.range(0)));
    for (int i = 0; i < 600; ++i) run.Step();  // warm-up: pools of Box2D and ours fill
    const long hitsBefore = run.hits;
    const long newBefore = bench::Allocations();
    const long b2Before = g_box2dAllocations.load();
    long steps = 0;
    size_t contacts = 0;
    for (auto _ : state) {
        run.Step();
        contacts += run.world->contactCount();
        ++steps;
    }
    const auto n = static_cast<double>(steps);
    state.counters["allocs_per_step"] = static_cast<double>(bench::Allocations() - newBefore) / n;
    state.counters["box2d_allocs_per_step"] =
        static_cast<double>(g_box2dAllocations.load() - b2Before) / n;
    state.counters["hooks_per_step"] = static_cast<double>(run.hits - hitsBefore) / n;
    state.counters["contacts"] = static_cast<double>(contacts) / n;
    state.counters["bodies"] = static_cast<double>(run.world->bodyCount());
    // Shows that Box2D's allocations are seen at all (its world and bodies at set-up).
    state.counters["box2d_allocs_setup"] = static_cast<double>(b2Before - b2Start);
}
// Interleaved, so that the engine's figure and its floor see the same machine load.
BENCHMARK(BM_PhysicsStep)
    ->ArgName("objects")
    ->Arg(60)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RawBox2DStep)
    ->ArgName("objects")
    ->Arg(60)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStep)
    ->ArgName("objects")
    ->Arg(960)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RawBox2DStep)
    ->ArgName("objects")
    ->Arg(960)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Parking a pooled asteroid (body and collider) and handing it out again, with a step
// between: the pool's traffic during play. Counts allocations per cycle.
void BM_PoolCycle(benchmark::State& state) {
    Run run;
    for (int i = 0; i < 120; ++i) run.Step();
    SceneObject* holder = run.scene.CreateObject("pool");
    holder->SetActive(false);
    size_t i = 0;
    for (int w = 0; w < 200; ++w) {  // warm-up of the same traffic
        SceneObject* o = run.pooled[(i++ % 30) * 2];
        o->transform().SetParent(&holder->transform());
        o->SetActive(false);
        o->transform().SetParent(nullptr);
        o->SetActive(true);
        run.Step();
    }
    const long newBefore = bench::Allocations();
    const long b2Before = g_box2dAllocations.load();
    long cycles = 0;
    for (auto _ : state) {
        SceneObject* o = run.pooled[(i++ % 30) * 2];
        o->transform().SetParent(&holder->transform());
        o->SetActive(false);
        o->transform().SetParent(nullptr);
        o->SetActive(true);
        run.Step();
        ++cycles;
    }
    const auto n = static_cast<double>(cycles);
    state.counters["allocs_per_cycle"] = static_cast<double>(bench::Allocations() - newBefore) / n;
    state.counters["box2d_allocs_per_cycle"] =
        static_cast<double>(g_box2dAllocations.load() - b2Before) / n;
}
BENCHMARK(BM_PoolCycle)->Unit(benchmark::kMicrosecond);

// Rebuilding a 400-point wall (a new cave segment) and the step that follows it, which
// files the wall's new edges in Box2D's broad phase.
void BM_EdgeChainRebuild400(benchmark::State& state) {
    Scene scene;
    auto* world = scene.EmplaceSystem<PhysicsWorld>(scene);
    auto* edge = scene.CreateObject("wall")->AddComponent<EdgeCollider2D>();
    std::vector<Vec2> a, b;
    for (int i = 0; i < 400; ++i) {
        a.push_back({static_cast<float>(i), std::sin(i * 0.1f)});
        b.push_back({static_cast<float>(i), std::cos(i * 0.1f)});
    }
    bool flip = false;
    for (auto _ : state) {
        edge->SetPoints(flip ? a : b);
        world->PhysicsStep(kDt);
        flip = !flip;
    }
}
BENCHMARK(BM_EdgeChainRebuild400)->Unit(benchmark::kMicrosecond);

// A cave wall's update for one new segment: a 200-point chain drops its oldest 8 points and
// gains 8 further on, and the step that follows files the new edges in the broad phase.
// Counts heap allocations per update.
void BM_EdgeChainShift200(benchmark::State& state) {
    Scene scene;
    auto* world = scene.EmplaceSystem<PhysicsWorld>(scene);
    auto* edge = scene.CreateObject("wall")->AddComponent<EdgeCollider2D>();
    std::vector<Vec2> pts;
    pts.reserve(256);
    int next = 0;
    auto point = [](int i) {
        return Vec2{0.5f * static_cast<float>(i), 3.f * std::sin(0.1f * static_cast<float>(i))};
    };
    auto shift = [&] {
        pts.erase(pts.begin(), pts.begin() + 8);
        for (int k = 0; k < 8; ++k) pts.push_back(point(next++));
        edge->SetPoints(pts);
        world->PhysicsStep(kDt);
    };
    // Back to the start now and then, so that x stays where floats are fine (not timed).
    auto reset = [&] {
        pts.clear();
        for (next = 0; next < 200; ++next) pts.push_back(point(next));
        edge->SetPoints(pts);
        world->PhysicsStep(kDt);
        for (int i = 0; i < 50; ++i) shift();
    };
    reset();
    long newCount = 0, b2Count = 0, updates = 0;
    for (auto _ : state) {
        if (next > 100000) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
        const long newBefore = bench::Allocations();
        const long b2Before = g_box2dAllocations.load();
        shift();
        newCount += bench::Allocations() - newBefore;
        b2Count += g_box2dAllocations.load() - b2Before;
        ++updates;
    }
    const auto n = static_cast<double>(updates);
    state.counters["allocs_per_update"] = static_cast<double>(newCount) / n;
    state.counters["box2d_allocs_per_update"] = static_cast<double>(b2Count) / n;
    state.counters["fixtures"] = static_cast<double>(edge->fixtureCount());
}
BENCHMARK(BM_EdgeChainShift200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
