#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"

using namespace vm;

namespace {

using Log = std::vector<std::string>;

// Writes "<id> <event> <other's tag>" for every contact hook; may run an action on enter.
struct Recorder : Component {
    Log* log = nullptr;
    std::string id;
    std::function<void(Collider2D&)> onContact;
    void Note(const char* what, Collider2D& o) {
        log->push_back(id + " " + what + " " + std::string(o.tag()));
    }
    void OnCollisionEnter(Collider2D& o) override {
        Note("collide", o);
        if (onContact) onContact(o);
    }
    void OnTriggerEnter(Collider2D& o) override {
        Note("enter", o);
        if (onContact) onContact(o);
    }
    void OnTriggerExit(Collider2D& o) override { Note("exit", o); }
};

// Moves its body by MovePosition at a constant velocity every fixed step.
struct Driver : Component {
    Vec2 velocity;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody2D>();
        rb->MovePosition(rb->position() + velocity * Time::deltaTime);
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    Scene scene;
    PhysicsWorld* world = scene.EmplaceSystem<PhysicsWorld>(scene);
    Log log;

    SceneObject* Object(const std::string& id, const std::string& tag, Vec2 at,
                        SceneObject* parent = nullptr) {
        SceneObject* o = scene.CreateObject(id, parent);
        o->SetTag(tag);
        o->transform().SetPosition(at);
        return o;
    }
    Recorder* Record(SceneObject* o) {
        auto* r = o->AddComponent<Recorder>();
        r->log = &log;
        r->id = o->name();
        return r;
    }
    Rigidbody2D* Body(SceneObject* o, float mass = 1.f) {
        auto* rb = o->AddComponent<Rigidbody2D>();
        rb->SetMass(mass);
        return rb;
    }
    template <typename T>
    T* Shape(SceneObject* o, bool trigger, std::function<void(T&)> set = {}) {
        // Shape values are read when the fixture is made: set them, then enable.
        auto* c = o->AddComponent<T>();
        c->SetEnabled(false);
        c->isTrigger = trigger;
        if (set) set(*c);
        c->SetEnabled(true);
        return c;
    }
    Driver* Drive(SceneObject* o, Vec2 v) {
        auto* d = o->AddComponent<Driver>();
        d->velocity = v;
        return d;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) scene.Frame(1.f / 60.f);
    }
    long Count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }
};

std::vector<Vec2> VerticalLine(float x, float y0, float y1, int n) {
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) pts.push_back({x, y0 + (y1 - y0) * i / float(n - 1)});
    return pts;
}

// A body pushed against a chain by MovePosition, from either side (Box2D chains are
// one-sided on their own), with a vertex right at the body's height so that two edges
// touch it at once. Circles and boxes (the rocket's shape) alike.
TEST_F(PhysicsTest, MovePositionIntoEdgeChainCollidesOnceWithTheChainsTag) {
    for (int run = 0; run < 4; ++run) {
        const float dir = run % 2 ? -1.f : 1.f;
        const bool box = run >= 2;
        SCOPED_TRACE(dir);
        SCOPED_TRACE(box ? "box" : "circle");
        log.clear();
        SceneObject* wall = Object("wall", "Cave", {0, 0});
        Record(wall);
        auto* edge = wall->AddComponent<EdgeCollider2D>();
        edge->SetPoints(VerticalLine(5.f * dir, -20, 20, 401));  // a vertex every 0.1 at y=0

        SceneObject* rocket = Object("rocket", "Player", {0, 0});
        Body(rocket);
        if (box)
            Shape<BoxCollider2D>(rocket, false, [](auto& b) { b.size = {1.f, 0.6f}; });
        else
            Shape<CircleCollider2D>(rocket, false);
        Record(rocket);
        Drive(rocket, {30.f * dir, 0});
        Run(90);  // 1.5 s: would reach 45 units without the wall

        std::sort(log.begin(), log.end());  // which side hears first is not fixed
        EXPECT_EQ(log, (Log{"rocket collide Cave", "wall collide Player"}));
        const float x = rocket->transform().position().x * dir;
        EXPECT_GT(x, 4.3f);
        EXPECT_LT(x, 5.f);  // held by the wall, not through it
        scene.DestroyImmediate(rocket);
        scene.DestroyImmediate(wall);
    }
}

TEST_F(PhysicsTest, ZoneCarriedByMovingBodyEntersThenExitsStaticTrigger) {
    SceneObject* rocket = Object("rocket", "Player", {0, 0});
    Body(rocket);
    Shape<CircleCollider2D>(rocket, false, [](auto& c) { c.radius = 0.3f; });
    Drive(rocket, {20, 0});
    SceneObject* zone = Object("zone", "Player", {0, 0}, rocket);
    zone->transform().SetLocalPosition({0, 2, 0});  // the zone sits above the rocket
    Shape<BoxCollider2D>(zone, true, [](auto& c) { c.size = {1, 1}; });
    Record(zone);

    SceneObject* aura = Object("aura", "Aura", {6, 2});
    Shape<CircleCollider2D>(aura, true);
    Record(aura);

    std::vector<float> enterX;
    zone->GetComponent<Recorder>()->onContact = [&](Collider2D&) {
        enterX.push_back(rocket->transform().position().x);
    };
    Run(60);  // 20 units: well past

    EXPECT_EQ(log,
              (Log{"zone enter Aura", "aura enter Player", "zone exit Aura", "aura exit Player"}));
    ASSERT_EQ(enterX.size(), 1u);
    EXPECT_NEAR(enterX[0], 5.f, 0.5f);  // zone half width 0.5 + aura radius 0.5 before 6
}

// The object inside a static zone leaves the world in several ways; each reports exactly
// one exit to the zone, and coming back (where that is possible) one enter.
TEST_F(PhysicsTest, LeavingAndReturningInsideAZoneReportsOneExitAndOneEnter) {
    struct Case {
        const char* name;
        std::function<void(Scene&, SceneObject*)> leave;
        std::function<void(Scene&, SceneObject*)> back;  // empty: it cannot come back
    };
    const std::vector<Case> cases = {
        {"deactivate", [](Scene&, SceneObject* o) { o->SetActive(false); },
         [](Scene&, SceneObject* o) { o->SetActive(true); }},
        {"disable collider",
         [](Scene&, SceneObject* o) { o->GetComponent<Collider2D>()->SetEnabled(false); },
         [](Scene&, SceneObject* o) { o->GetComponent<Collider2D>()->SetEnabled(true); }},
        {"park in a pool holder, move away, scale back into reach",
         [](Scene& s, SceneObject* o) {
             o->transform().SetParent(&s.Find("holder")->transform());
             o->SetActive(false);
         },
         [](Scene&, SceneObject* o) {
             o->transform().SetParent(nullptr);
             o->transform().SetPosition({4, 0, 0});  // outside the zone (half width 2)...
             o->SetActive(true);
             o->transform().SetLocalScale({5, 5, 1});  // ...until scaled (radius 2.5)
         }},
        {"destroy", [](Scene& s, SceneObject* o) { s.Destroy(o); }, {}},
        {"destroy immediately", [](Scene& s, SceneObject* o) { s.DestroyImmediate(o); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        SceneObject* holder = Object("holder", "Untagged", {100, 100});
        holder->SetActive(false);
        SceneObject* zoneObj = Object("zone", "Player", {0, 0});
        Shape<BoxCollider2D>(zoneObj, true, [](auto& b) { b.size = {4, 4}; });
        Record(zoneObj);
        SceneObject* rock = Object("rock", "Obstacle", {0.5f, 0});
        Body(rock);
        Shape<CircleCollider2D>(rock, false);
        Run(3);
        ASSERT_EQ(log, (Log{"zone enter Obstacle"}));

        c.leave(scene, rock);
        Run(5);
        EXPECT_EQ(Count("zone exit Obstacle"), 1);
        EXPECT_EQ(log.size(), 2u);
        if (c.back) {
            c.back(scene, rock);
            Run(5);
            EXPECT_EQ(Count("zone enter Obstacle"), 2);
            EXPECT_EQ(log.size(), 3u);
            EXPECT_EQ(log.back(), "zone enter Obstacle");
            scene.DestroyImmediate(rock);
        }
        EXPECT_EQ(Count("zone exit Obstacle"), c.back ? 2 : 1);
        scene.DestroyImmediate(zoneObj);
        scene.DestroyImmediate(holder);
    }
}

// A zone removed together with its parent still tells its own components (ordered after
// its collider) about the overlap it had: a near-death pass is balanced that way.
TEST_F(PhysicsTest, ZoneDestroyedWithItsParentReportsExitToItself) {
    SceneObject* rocket = Object("rocket", "Player", {0, 0});
    Body(rocket);
    SceneObject* zone = Object("zone", "Player", {0, 0}, rocket);
    Shape<CircleCollider2D>(zone, true, [](auto& c) { c.radius = 3; });
    Record(zone);
    SceneObject* rock = Object("rock", "Obstacle", {2, 0});
    Shape<CircleCollider2D>(rock, false);
    Record(rock);
    Run(2);
    ASSERT_EQ(Count("zone enter Obstacle"), 1);
    scene.Destroy(rocket);
    Run(2);
    EXPECT_EQ(Count("zone exit Obstacle"), 1);
    EXPECT_EQ(Count("rock exit Player"), 1);
}

// Handlers that take the other object out of the world while the contacts of the same step
// are still being dispatched: the later contacts of that collider are dropped.
TEST_F(PhysicsTest, HandlerRemovingTheOtherObjectDuringDispatchIsSafe) {
    struct Case {
        const char* name;
        std::function<void(Scene&, SceneObject*)> remove;
    };
    const std::vector<Case> cases = {
        {"destroy immediately", [](Scene& s, SceneObject* o) { s.DestroyImmediate(o); }},
        {"deactivate", [](Scene&, SceneObject* o) { o->SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Two missiles overlap one rock; each removes what it hits. A trigger on the rock
        // overlaps the missiles too.
        SceneObject* rock = Object("rock", "Obstacle", {0, 0});
        Shape<BoxCollider2D>(rock, false, [](auto& b) { b.size = {2, 2}; });
        Record(rock);
        SceneObject* rockZone = Object("rockzone", "Obstacle", {0, 0}, rock);
        Shape<CircleCollider2D>(rockZone, true, [](auto& b) { b.radius = 2; });
        Record(rockZone);
        std::vector<SceneObject*> missiles;
        for (const char* id : {"m1", "m2"}) {
            SceneObject* m = Object(id, "Missile", {id[1] == '1' ? -0.8f : 0.8f, 0});
            Body(m);
            Shape<CircleCollider2D>(m, false);
            Recorder* r = Record(m);
            r->onContact = [&, r](Collider2D& other) {
                if (other.isTrigger) return;  // only solid hits remove
                log.push_back(r->id + " removes " + other.gameObject().name());
                c.remove(scene, &other.gameObject());
            };
            missiles.push_back(m);
        }
        Run(3);

        // Exactly one missile got to remove the rock (and so its zone); after that only the
        // exits of the zone's overlaps may be reported, no enter or hit of either.
        auto removal = std::find_if(log.begin(), log.end(), [](const std::string& e) {
            return e.find(" removes ") != std::string::npos;
        });
        ASSERT_NE(removal, log.end());
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& e) {
                                    return e.find(" removes ") != std::string::npos;
                                }),
                  1);
        for (auto it = removal + 1; it != log.end(); ++it) {
            EXPECT_EQ(it->find("enter"), std::string::npos) << *it;
            EXPECT_EQ(it->find("collide"), std::string::npos) << *it;
        }
        for (SceneObject* m : missiles) scene.DestroyImmediate(m);
        if (SceneObject* r = scene.Find("rock")) scene.DestroyImmediate(r);
    }
}

TEST_F(PhysicsTest, ReplacingChainPointsNearABody) {
    // A body resting across a trigger chain: new points that still cross it change
    // nothing; points away from it end the overlap; points across it again start one.
    SceneObject* body = Object("body", "Player", {0, 0});
    Body(body);
    Shape<CircleCollider2D>(body, false, [](auto& c) { c.radius = 1; });
    SceneObject* line = Object("line", "Path", {0, 0});
    auto* chain = Shape<EdgeCollider2D>(line, true);
    Record(line);
    auto across = [](float y) { return std::vector<Vec2>{{-5, y}, {0, y}, {5, y}}; };
    chain->SetPoints(across(0.5f));
    Run(2);
    EXPECT_EQ(log, (Log{"line enter Player"}));
    chain->SetPoints(across(-0.5f));
    Run(3);
    EXPECT_EQ(log, (Log{"line enter Player"}));
    chain->SetPoints(across(10));
    Run(2);
    EXPECT_EQ(log, (Log{"line enter Player", "line exit Player"}));
    chain->SetPoints(std::vector<Vec2>{Vec2{0, 0}});  // one point: no fixture
    Run(2);
    EXPECT_EQ(log.size(), 2u);
    chain->SetPoints(across(0));
    Run(2);
    EXPECT_EQ(log, (Log{"line enter Player", "line exit Player", "line enter Player"}));

    // A solid wall moved away just before a driven body reaches it: the body passes where
    // the wall was and stops at the new one.
    SceneObject* wall = Object("wall", "Cave", {0, 0});
    Record(wall);
    auto* edge = wall->AddComponent<EdgeCollider2D>();
    edge->SetPoints(VerticalLine(3, -10, 10, 400));
    SceneObject* rocket = Object("rocket", "Player", {0, 0});
    Body(rocket);
    Shape<CircleCollider2D>(rocket, false, [](auto& c) { c.radius = 0.25f; });
    Drive(rocket, {12, 0});
    scene.DestroyImmediate(line);
    scene.DestroyImmediate(body);
    log.clear();  // the line's own exit as it went
    Run(10);      // 2 units: near the wall at 3
    ASSERT_LT(rocket->transform().position().x, 2.75f);
    edge->SetPoints(VerticalLine(6, -10, 10, 400));
    Run(60);
    EXPECT_EQ(log, (Log{"wall collide Player"}));
    EXPECT_NEAR(rocket->transform().position().x, 5.75f, 0.1f);
}

TEST_F(PhysicsTest, ImpulseGivesVelocityImpulseOverMass) {
    struct Case {
        float mass;
        Vec2 impulse;
        float boxSide;  // the collider's area must not matter
    };
    for (const Case& c : {Case{1, {3, 0}, 1}, Case{2.5f, {5, -10}, 4}, Case{0.2f, {1, 1}, 0.1f}}) {
        SCOPED_TRACE(c.mass);
        SceneObject* o = Object("rock", "Obstacle", {0, 0});
        auto* rb = Body(o, c.mass);
        Shape<BoxCollider2D>(o, false, [&](auto& b) { b.size = {c.boxSide, c.boxSide}; });
        rb->AddImpulse(c.impulse);
        const Vec2 v = c.impulse / c.mass;
        EXPECT_NEAR(rb->velocity().x, v.x, 1e-4f);
        EXPECT_NEAR(rb->velocity().y, v.y, 1e-4f);
        // Pushed, then placed by writing the transform (as the cave builder does): the body
        // follows the transform and keeps drifting at that velocity from there.
        o->transform().SetPosition({10, 5, 0});
        Run(60);
        EXPECT_NEAR(rb->velocity().x, v.x, 1e-3f);
        EXPECT_NEAR(rb->velocity().y, v.y, 1e-3f);
        EXPECT_NEAR(o->transform().position().x, 10 + v.x, 0.02f * std::abs(v.x) + 1e-3f);
        EXPECT_NEAR(o->transform().position().y, 5 + v.y, 0.02f * std::abs(v.y) + 1e-3f);
        scene.DestroyImmediate(o);
    }
}

// A collider switched off while something passes through it reports nothing, during or
// after (it is switched on again once the body has gone).
TEST_F(PhysicsTest, DisabledColliderReportsNothingWhileABodyPassesThrough) {
    for (bool trigger : {true, false}) {
        SCOPED_TRACE(trigger ? "trigger" : "solid");
        log.clear();
        SceneObject* base = Object("base", "Untagged", {5, 0});
        auto* box = Shape<BoxCollider2D>(base, trigger, [](auto& b) { b.size = {2, 2}; });
        Record(base);
        box->SetEnabled(false);
        SceneObject* missile = Object("missile", "Missile", {0, 0});
        Body(missile);
        Shape<CircleCollider2D>(missile, false);
        Record(missile);
        Drive(missile, {30, 0});
        Run(20);                                            // inside the box around frames 7 to 13
        EXPECT_GT(missile->transform().position().x, 9.f);  // not held by the box
        box->SetEnabled(true);
        Run(5);
        EXPECT_TRUE(log.empty()) << log.front();
        scene.DestroyImmediate(missile);
        scene.DestroyImmediate(base);
    }
}

// A line of `n` points 0.1 apart from x0, at height y, or along a wave of that height.
float WaveY(float x, float wave) {
    return wave * std::sin(3 * x);
}
std::vector<Vec2> Line(float x0, int n, float y = 0, float wave = 0) {
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) {
        const float x = x0 + 0.1f * static_cast<float>(i);
        pts.push_back({x, wave != 0 ? WaveY(x, wave) : y});
    }
    return pts;
}

// What the cave does to its walls: drops the oldest points and adds more further on.
void Shift(std::vector<Vec2>& pts, int drop, int add, float wave = 0) {
    pts.erase(pts.begin(), pts.begin() + drop);
    for (int i = 0; i < add; ++i) {
        const float x = pts.back().x + 0.1f;
        pts.push_back({x, wave != 0 ? WaveY(x, wave) : pts.back().y});
    }
}

// Box2D's view of a chain collider: each one-sided edge with its neighbours (ghost
// vertices included), as x0 y0 .. x3 y3, sorted; the chains of colliders collide from both
// sides, so each edge also the other way round, as its contacts turn it.
using Edges = std::vector<std::array<float, 8>>;
Edges EdgesOf(PhysicsWorld& w, const Collider2D* c) {
    Edges out;
    for (b2Body* b = w.world().GetBodyList(); b; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            if (reinterpret_cast<const Collider2D*>(f->GetUserData().pointer) != c) continue;
            EXPECT_EQ(f->GetType(), b2Shape::e_chain);
            auto* chain = static_cast<b2ChainShape*>(f->GetShape());
            for (int32 i = 0; i < chain->GetChildCount(); ++i) {
                b2EdgeShape e;
                chain->GetChildEdge(&e, i);
                EXPECT_TRUE(e.m_oneSided);
                out.push_back({e.m_vertex0.x, e.m_vertex0.y, e.m_vertex1.x, e.m_vertex1.y,
                               e.m_vertex2.x, e.m_vertex2.y, e.m_vertex3.x, e.m_vertex3.y});
                out.push_back({e.m_vertex3.x, e.m_vertex3.y, e.m_vertex2.x, e.m_vertex2.y,
                               e.m_vertex1.x, e.m_vertex1.y, e.m_vertex0.x, e.m_vertex0.y});
            }
        }
    std::sort(out.begin(), out.end());
    return out;
}
// The same for one chain through `pts`, both ways, the ends continued straight.
Edges ChainEdges(std::vector<Vec2> pts) {
    Edges out;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) std::reverse(pts.begin(), pts.end());
        const size_t n = pts.size();
        auto b = [&](size_t i) { return b2Vec2(pts[i].x, pts[i].y); };
        const b2Vec2 first = b(0) + (b(0) - b(1)), last = b(n - 1) + (b(n - 1) - b(n - 2));
        for (size_t i = 0; i + 1 < n; ++i) {
            const b2Vec2 v0 = i > 0 ? b(i - 1) : first, v3 = i + 2 < n ? b(i + 2) : last;
            out.push_back({v0.x, v0.y, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, v3.x, v3.y});
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// However the list is shifted (points dropped at the front, added at the back, in batches
// that do or do not fall on the chain's inner joins), what Box2D holds is exactly one chain
// through the current points, both ways, with every edge seeing its true neighbours.
TEST_F(PhysicsTest, ShiftedChainIsExactlyTheChainThroughItsPoints) {
    struct Case {
        int drop, add, times;
    };
    for (const Case& c : {Case{8, 8, 30}, Case{1, 1, 20}, Case{3, 0, 10}, Case{0, 5, 10},
                          Case{20, 1, 8}, Case{15, 40, 5}, Case{198, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "drop " << c.drop << " add " << c.add);
        SceneObject* wall = Object("wall", "Cave", {0, 0});
        auto* edge = wall->AddComponent<EdgeCollider2D>();
        std::vector<Vec2> pts = Line(0, 200, 0, 0.3f);
        edge->SetPoints(pts);
        EXPECT_EQ(EdgesOf(*world, edge), ChainEdges(pts));
        for (int i = 0; i < c.times; ++i) {
            SCOPED_TRACE(i);
            Shift(pts, c.drop, c.add, 0.3f);
            edge->SetPoints(pts);
            EXPECT_EQ(EdgesOf(*world, edge), ChainEdges(pts));
            Run(1);
        }
        scene.DestroyImmediate(wall);
    }
}

// Told which points went and came (as the cave tells its walls), the chain ends up the
// same as when it is handed the whole list; a list that is not such a shift is rebuilt.
TEST_F(PhysicsTest, ChainToldItsShiftIsTheChainThroughItsPoints) {
    struct Case {
        int drop, add, times;
    };
    for (const Case& c : {Case{8, 8, 30}, Case{1, 1, 20}, Case{3, 0, 10}, Case{0, 5, 10},
                          Case{15, 40, 5}, Case{198, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "drop " << c.drop << " add " << c.add);
        SceneObject* wall = Object("wall", "Cave", {0, 0});
        auto* edge = wall->AddComponent<EdgeCollider2D>();
        std::vector<Vec2> pts = Line(0, 200, 0, 0.3f);
        edge->SetPoints(pts);
        for (int i = 0; i < c.times; ++i) {
            SCOPED_TRACE(i);
            Shift(pts, c.drop, c.add, 0.3f);
            edge->ShiftPoints(pts, static_cast<size_t>(c.drop));
            EXPECT_EQ(edge->points(), pts);
            EXPECT_EQ(EdgesOf(*world, edge), ChainEdges(pts));
            Run(1);
        }
        // Not a shift at all (more dropped than there were): the whole list is taken.
        std::vector<Vec2> other = Line(50, 30, 2);
        edge->ShiftPoints(other, 500);
        EXPECT_EQ(EdgesOf(*world, edge), ChainEdges(other));
        scene.DestroyImmediate(wall);
    }
}

// A wall kept up by shifts collides as if it had been given its final points at once:
// small bodies (they would slip through a missing edge) driven into it from above and
// below stop on it once, where it is (also on the edges and points where added points join
// the old ones, and at its new front); where points were dropped, and past its end,
// nothing is left.
TEST_F(PhysicsTest, ShiftedChainCollidesLikeTheSameChainBuiltWhole) {
    std::vector<Vec2> final = Line(0, 200);
    for (int i = 0; i < 6; ++i) Shift(final, 8, 8);  // x 4.8 to 24.7
    struct Probe {
        float x, dir;  // dir: the vertical direction it is driven in
        bool hits;
    };
    const std::vector<Probe> probes = {
        {2.f, -1, false},   {4.72f, -1, false}, {4.85f, -1, true}, {10.f, 1, true},
        {19.95f, -1, true}, {20.f, 1, true},    {20.7f, -1, true}, {20.75f, 1, true},
        {22.35f, -1, true}, {23.15f, 1, true},  {24.6f, 1, true},  {24.78f, 1, false},
        {26.f, -1, false},
    };
    const long hits = std::count_if(probes.begin(), probes.end(), [](auto& p) { return p.hits; });
    std::vector<float> stops[2];
    size_t fixtures[2] = {0, 0};
    for (int whole = 0; whole < 2; ++whole) {
        SCOPED_TRACE(whole ? "given whole" : "shifted");
        log.clear();
        SceneObject* wall = Object("wall", "Cave", {0, 0});
        Record(wall);
        auto* edge = wall->AddComponent<EdgeCollider2D>();
        if (whole) {
            edge->SetPoints(final);
        } else {
            std::vector<Vec2> pts = Line(0, 200);
            edge->SetPoints(pts);
            for (int i = 0; i < 6; ++i) {
                Shift(pts, 8, 8);
                edge->SetPoints(pts);
                Run(1);
            }
        }
        ASSERT_EQ(edge->points(), final);
        fixtures[whole] = edge->fixtureCount();
        std::vector<SceneObject*> bodies;
        for (size_t i = 0; i < probes.size(); ++i) {
            const Probe& p = probes[i];
            SceneObject* b = Object("b" + std::to_string(i), "Player", {p.x, -3 * p.dir});
            Body(b);
            Shape<CircleCollider2D>(b, false, [](auto& c) { c.radius = 0.04f; });
            Record(b);
            Drive(b, {0, 6 * p.dir});
            bodies.push_back(b);
        }
        Run(90);
        for (size_t i = 0; i < probes.size(); ++i) {
            const Probe& p = probes[i];
            SCOPED_TRACE(p.x);
            const std::string id = "b" + std::to_string(i);
            EXPECT_EQ(Count(id + " collide Cave"), p.hits ? 1 : 0);
            const float y = bodies[i]->transform().position().y;
            if (p.hits)
                EXPECT_NEAR(y, -0.04f * p.dir, 0.03f);  // resting on the line, on its side
            else
                EXPECT_GT(y * p.dir, 5.f);  // went on through
            stops[whole].push_back(y);
        }
        EXPECT_EQ(Count("wall collide Player"), hits);
        EXPECT_EQ(static_cast<long>(log.size()), 2 * hits);
        for (SceneObject* b : bodies) scene.DestroyImmediate(b);
        scene.DestroyImmediate(wall);
    }
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_NEAR(stops[0][i], stops[1][i], 1e-3f);
    // The shifts kept most of the chain rather than building it again as a whole.
    EXPECT_NE(fixtures[0], fixtures[1]);
}

// Bodies lying on a wall where shifts replace the part they touch (the part cut by a new
// front is rebuilt; points added one at a time rebuild the last part): their contact goes
// on with no exit and no second enter, and ends with one exit when they leave.
TEST_F(PhysicsTest, BodiesOnAReplacedPartOfAShiftedChainHearNothingNew) {
    for (bool trigger : {true, false}) {
        SCOPED_TRACE(trigger ? "trigger" : "solid");
        log.clear();
        SceneObject* wall = Object("wall", "Cave", {0, 0});
        auto* edge = Shape<EdgeCollider2D>(wall, trigger);
        Record(wall);
        std::vector<Vec2> pts = Line(0, 200);
        edge->SetPoints(pts);
        std::vector<SceneObject*> bodies;
        for (float x : {1.f, 19.75f}) {  // near the front and at the back
            SceneObject* b =
                Object(x < 10 ? "front" : "back", "Player", {x, trigger ? 0.1f : 0.4f});
            Body(b);
            Shape<CircleCollider2D>(b, false, [](auto& c) { c.radius = 0.3f; });
            Record(b);
            if (!trigger) Drive(b, {0, -2});  // pressed onto it
            bodies.push_back(b);
        }
        Run(10);
        const char* what = trigger ? " enter " : " collide ";
        const Log first = log;
        ASSERT_EQ(first.size(), 4u);
        for (const char* id : {"front", "back"})
            EXPECT_EQ(Count(std::string(id) + what + "Cave"), 1) << id;
        for (int i = 0; i < 8; ++i) {
            Shift(pts, 1, 1);
            edge->SetPoints(pts);
            Run(2);
        }
        EXPECT_EQ(log, first);
        for (SceneObject* b : bodies) {
            EXPECT_LT(std::abs(b->transform().position().y), 0.35f) << b->name();  // still on it
            b->transform().SetPosition({b->transform().position().x, 5, 0});
        }
        Run(2);
        if (trigger) {
            EXPECT_EQ(Count("wall exit Player"), 2);
            EXPECT_EQ(Count("front exit Cave"), 1);
            EXPECT_EQ(Count("back exit Cave"), 1);
            EXPECT_EQ(log.size(), 8u);
        } else {
            EXPECT_EQ(log, first);
        }
        for (SceneObject* b : bodies) scene.DestroyImmediate(b);
        scene.DestroyImmediate(wall);
    }
}

// Once a treadmill has run a while, each shift drops whole parts of the chain and adds
// parts of the same length: what a shift adds is met by a body already lying there in the
// very next step, and a body on what it dropped hears its exit then, just as if the parts
// had been made new; the part in between hears nothing. The same when the parts' proxies
// move only at the next step.
TEST_F(PhysicsTest, ShiftedChainMeetsBodiesOnItsNewPartsInTheNextStep) {
    for (int run = 0; run < 4; ++run) {
        const bool trigger = run % 2 == 0, deferred = run >= 2;
        SCOPED_TRACE(trigger ? "trigger" : "solid");
        SCOPED_TRACE(deferred ? "deferred" : "at once");
        log.clear();
        SceneObject* wall = Object("wall", "Cave", {0, 0});
        auto* edge = Shape<EdgeCollider2D>(wall, trigger);
        edge->deferBroadPhaseMoves = deferred;
        std::vector<Vec2> pts = Line(0, 200);
        edge->SetPoints(pts);
        for (int i = 0; i < 30; ++i) {  // every part of the first build is gone
            Shift(pts, 8, 8);
            edge->ShiftPoints(pts, 8);
            Run(1);
        }
        const size_t fixtures = edge->fixtureCount();
        // The next shift drops x 24.0 to 24.7 and adds x 44.0 to 44.7.
        std::vector<SceneObject*> bodies;
        for (auto [id, x] : {std::pair{"old", 24.35f}, {"kept", 30.f}, {"new", 44.35f}}) {
            SceneObject* b = Object(id, "Player", {x, 0.15f});  // across the line
            Body(b);
            Shape<CircleCollider2D>(b, false, [](auto& c) { c.radius = 0.2f; });
            Record(b);
            bodies.push_back(b);
        }
        Run(3);
        Log before = log;
        std::sort(before.begin(), before.end());
        Shift(pts, 8, 8);
        edge->ShiftPoints(pts, 8);
        EXPECT_EQ(edge->fixtureCount(), fixtures);
        Run(1);
        Log after(log.begin() + static_cast<long>(before.size()), log.end());
        std::sort(after.begin(), after.end());
        if (trigger) {
            EXPECT_EQ(before, (Log{"kept enter Cave", "old enter Cave"}));
            EXPECT_EQ(after, (Log{"new enter Cave", "old exit Cave"}));
        } else {
            EXPECT_EQ(before, (Log{"kept collide Cave", "old collide Cave"}));
            EXPECT_EQ(after, (Log{"new collide Cave"}));
        }
        for (SceneObject* b : bodies) scene.DestroyImmediate(b);
        scene.DestroyImmediate(wall);
    }
}

// A rewritten part whose proxies wait for the step is left out of the step's pair search
// only when no body it could collide with lies there: a dynamic body lying on the new part
// meets it in that step whether it is a Rigidbody2D's or one made on Box2D directly (the
// registry cannot vouch for that one, so the tree is asked); a kinematic one never does.
TEST_F(PhysicsTest, WaitingChainPartsMeetWhatLiesOnThemWhateverMadeTheBody) {
    struct Case {
        const char* name;
        BodyType type;
        bool raw, meets;
    };
    for (const Case& c : {Case{"dynamic", BodyType::Dynamic, false, true},
                          Case{"kinematic", BodyType::Kinematic, false, false},
                          Case{"raw dynamic", BodyType::Dynamic, true, true}}) {
        SCOPED_TRACE(c.name);
        SceneObject* wall = Object("wall", "Cave", {0, 0});
        auto* edge = wall->AddComponent<EdgeCollider2D>();
        edge->deferBroadPhaseMoves = true;
        std::vector<Vec2> pts = Line(0, 200);
        edge->SetPoints(pts);
        for (int i = 0; i < 30; ++i) {  // parts of the same length are rewritten from now on
            Shift(pts, 8, 8);
            edge->ShiftPoints(pts, 8);
            Run(1);
        }
        const Vec2 at{pts.back().x + 0.45f, 0.1f};  // across the part the next shift adds
        SceneObject* lying = nullptr;
        b2Body* raw = nullptr;
        if (c.raw) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(at.x, at.y);
            def.gravityScale = 0;
            raw = world->world().CreateBody(&def);
            b2CircleShape circle;
            circle.m_radius = 0.2f;
            raw->CreateFixture(&circle, 1.f);
        } else {
            lying = Object("lying", "Player", at);
            Body(lying)->SetBodyType(c.type);
            Shape<CircleCollider2D>(lying, false, [](auto& s) { s.radius = 0.2f; });
        }
        Run(2);
        Shift(pts, 8, 8);
        edge->ShiftPoints(pts, 8);
        Run(1);
        bool touching = false;
        for (b2Contact* k = world->world().GetContactList(); k; k = k->GetNext()) {
            const b2Body* a = k->GetFixtureA()->GetBody();
            const b2Body* b = k->GetFixtureB()->GetBody();
            const bool wallContact =
                (a->GetType() == b2_staticBody) != (b->GetType() == b2_staticBody);
            touching |= wallContact && k->IsTouching();
        }
        EXPECT_EQ(touching, c.meets);
        if (raw) world->world().DestroyBody(raw);
        if (lying) scene.DestroyImmediate(lying);
        scene.DestroyImmediate(wall);
    }
}

// Box2D's state that the order of its changes shows in: the broad-phase tree's shape, the
// contacts in the world's order (their shapes' owners, edges, touching), the bodies' poses
// (exact), each as text.
std::string Fingerprint(PhysicsWorld& w) {
    b2World& b = w.world();
    std::string out = std::to_string(b.GetTreeHeight()) + " " + std::to_string(b.GetTreeBalance()) +
                      " " + std::to_string(b.GetTreeQuality()) + " " +
                      std::to_string(b.GetProxyCount()) + " |";
    auto name = [](b2Fixture* f) {
        return reinterpret_cast<const Collider2D*>(f->GetUserData().pointer)->gameObject().name();
    };
    for (b2Contact* c = b.GetContactList(); c; c = c->GetNext())
        out += " " + name(c->GetFixtureA()) + ":" + std::to_string(c->GetChildIndexA()) + "/" +
               name(c->GetFixtureB()) + ":" + std::to_string(c->GetChildIndexB()) +
               (c->IsTouching() ? "+" : "");
    out += " |";
    char pose[64];
    for (b2Body* body = b.GetBodyList(); body; body = body->GetNext()) {
        std::snprintf(pose, sizeof pose, " %a,%a,%a", body->GetPosition().x, body->GetPosition().y,
                      body->GetAngle());
        out += pose;
    }
    return out;
}

// Whether every proxy of a body's fixtures still holds the box of its shape (Box2D's view
// of where each edge is).
bool ProxiesFollowShapes(b2Body* body) {
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, body->GetTransform(), i);
            if (!f->GetAABB(i).Contains(box)) return false;
        }
    return true;
}

// A chain whose rewritten parts move their proxies at the next step leaves Box2D exactly as
// one whose parts move at once, even when bodies are made, destroyed, parked, woken or
// retyped between the shift and the step, and bodies lie on the new parts or fall onto
// them: every step the tree, the contacts and their order, and every pose are the same.
// Also when a few of the waiting proxies are moved right after the shift.
TEST_F(PhysicsTest, ChainPartsMovedAtTheNextStepLeaveBox2DAsMovedAtOnce) {
    std::vector<std::string> prints[3];
    for (int deferred = 0; deferred < 3; ++deferred) {
        SCOPED_TRACE(deferred == 0 ? "at once" : deferred == 1 ? "deferred" : "partly deferred");
        Scene s;
        auto* w = s.EmplaceSystem<PhysicsWorld>(s);
        SceneObject* wall = s.CreateObject("wall");
        auto* edge = wall->AddComponent<EdgeCollider2D>();
        edge->deferBroadPhaseMoves = deferred != 0;
        std::vector<Vec2> pts = Line(0, 200, 0, 0.3f);
        edge->SetPoints(pts);
        b2Body* wallBody = w->world().GetBodyList();
        std::vector<SceneObject*> bodies;
        auto addBody = [&](float x, float y, float vy) {
            SceneObject* b = s.CreateObject("b" + std::to_string(bodies.size()));
            b->transform().SetPosition({x, y});
            auto* rb = b->AddComponent<Rigidbody2D>();
            rb->SetMass(1);
            auto* c = b->AddComponent<CircleCollider2D>();
            c->radius = 0.2f;
            rb->SetVelocity({0, vy});
            bodies.push_back(b);
        };
        for (int i = 0; i < 6; ++i) addBody(22.f + 4.f * float(i), 0.15f, i % 2 ? -1.f : 0.f);
        size_t stale = 0;
        for (int i = 0; i < 40; ++i) {
            Shift(pts, 8, 8, 0.3f);
            edge->ShiftPoints(pts, 8);
            if (deferred == 2) w->MoveWaitingChainProxies(static_cast<size_t>(i % 5));
            if (!ProxiesFollowShapes(wallBody)) ++stale;
            SceneObject* some = bodies[static_cast<size_t>(i) % bodies.size()];
            switch (i % 6) {
                case 1:  // a new body on the part just added, still or falling
                    addBody(pts.back().x - 0.4f, 0.1f + 0.1f * float(i % 4), -0.5f);
                    break;
                case 2:
                    if (bodies.size() > 4) {
                        s.DestroyImmediate(some);
                        bodies.erase(std::find(bodies.begin(), bodies.end(), some));
                    }
                    break;
                case 3:
                    some->SetActive(false);
                    break;
                case 4:
                    for (SceneObject* b : bodies) b->SetActive(true);
                    break;
                case 5:
                    some->GetComponent<Rigidbody2D>()->SetBodyType(i % 4 ? BodyType::Kinematic
                                                                         : BodyType::Dynamic);
                    break;
            }
            s.Frame(1.f / 60.f);
            EXPECT_TRUE(ProxiesFollowShapes(wallBody)) << i;
            prints[deferred].push_back(Fingerprint(*w));
        }
        // Only the waiting chain has proxies behind its shapes between a shift and the
        // step (not after every shift: a body made or changed meanwhile moves them first).
        if (deferred)
            EXPECT_GT(stale, 5u);
        else
            EXPECT_EQ(stale, 0u);
    }
    for (int k = 1; k < 3; ++k) {
        ASSERT_EQ(prints[0].size(), prints[k].size());
        for (size_t i = 0; i < prints[0].size(); ++i) EXPECT_EQ(prints[0][i], prints[k][i]) << i;
    }
}

// Lists that are not a shift of the last one (or a shift the built chain cannot keep)
// replace the whole chain: the wall is then where the new list says and as it is set, and
// nowhere else, exactly as a fresh collider given that list.
TEST_F(PhysicsTest, ChainChangeThatIsNotAShiftRebuildsIt) {
    struct Case {
        const char* name;
        std::function<void(EdgeCollider2D&, std::vector<Vec2>&)> change;
        float x, dir;  // where a body is driven in, and which way
        float stop;    // where it stops; NaN: it passes
    };
    const float pass = std::nanf("");
    const std::vector<Case> cases = {
        {"a kept point moved with a shift",
         [](EdgeCollider2D&, std::vector<Vec2>& p) {
             Shift(p, 8, 8);
             for (size_t i = 90; i < 110; ++i) p[i].y = 1;
         },
         12.4f, -1, 1.25f},
        {"points added at the front",
         [](EdgeCollider2D&, std::vector<Vec2>& p) {
             std::vector<Vec2> front = Line(p.front().x - 2, 20, 0.5f);
             p.insert(p.begin(), front.begin(), front.end());
         },
         0.5f, -1, 0.75f},
        {"points dropped at the back",
         [](EdgeCollider2D&, std::vector<Vec2>& p) { p.resize(p.size() - 50); }, 19.6f, -1, pass},
        {"the list reversed",
         [](EdgeCollider2D&, std::vector<Vec2>& p) { std::reverse(p.begin(), p.end()); }, 11.6f, 1,
         -0.25f},
        {"a single point", [](EdgeCollider2D&, std::vector<Vec2>& p) { p.resize(1); }, 11.6f, -1,
         pass},
        {"offset changed, same points",
         [](EdgeCollider2D& e, std::vector<Vec2>&) {
             e.offset = {0, 1};
         },
         11.6f, -1, 1.25f},
        {"made a trigger, with a shift",
         [](EdgeCollider2D& e, std::vector<Vec2>& p) {
             e.isTrigger = true;
             Shift(p, 8, 8);
         },
         11.6f, -1, pass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        SceneObject* wall = Object("wall", "Cave", {0, 0});
        Record(wall);
        auto* edge = wall->AddComponent<EdgeCollider2D>();
        std::vector<Vec2> pts = Line(0, 200);
        edge->SetPoints(pts);
        for (int i = 0; i < 2; ++i) {  // chunks of uneven sizes first
            Shift(pts, 8, 8);
            edge->SetPoints(pts);
            Run(1);
        }
        c.change(*edge, pts);
        edge->SetPoints(pts);

        SceneObject* fresh = Object("fresh", "Untagged", {0, 100});  // far away
        auto* same = Shape<EdgeCollider2D>(fresh, edge->isTrigger, [&](auto& e) {
            e.offset = edge->offset;
            e.SetPoints(pts);
        });
        EXPECT_EQ(edge->fixtureCount(), same->fixtureCount());

        SceneObject* b = Object("b", "Player", {c.x, -3 * c.dir});
        Body(b);
        Shape<CircleCollider2D>(b, false, [](auto& s) { s.radius = 0.25f; });
        Record(b);
        Drive(b, {0, 12 * c.dir});
        Run(60);
        const float y = b->transform().position().y;
        if (std::isnan(c.stop)) {
            EXPECT_GT(y * c.dir, 5.f);
            EXPECT_EQ(Count("b collide Cave"), 0);
        } else {
            EXPECT_NEAR(y, c.stop, 0.1f);
            std::sort(log.begin(), log.end());  // which side hears first is not fixed
            EXPECT_EQ(log, (Log{"b collide Cave", "wall collide Player"}));
        }
        if (edge->isTrigger) {
            EXPECT_EQ(Count("b enter Cave"), 1);
        }
        scene.DestroyImmediate(b);
        scene.DestroyImmediate(fresh);
        scene.DestroyImmediate(wall);
    }
}

}  // namespace

// Parked (inactive) objects are skipped by the steps; a move asked while parked is dropped
// by the next step, unless the object is woken before that step, which then makes it.
TEST_F(PhysicsTest, MovesOfParkedBodiesAreDroppedUnlessWokenBeforeTheStep) {
    struct Case {
        const char* name;
        bool wakeBeforeStep;
        float expectedX;
    };
    for (const Case& c :
         {Case{"woken after a step", false, 0.f}, Case{"woken before the step", true, 1.5f}}) {
        SCOPED_TRACE(c.name);
        SceneObject* o = Object("rock", "Obstacle", {0, 0});
        auto* rb = Body(o);
        Shape<CircleCollider2D>(o, false);
        // Many parked bodies around it, some woken and parked again, as pools do.
        std::vector<SceneObject*> parked;
        for (int i = 0; i < 20; ++i) {
            SceneObject* p = Object("p", "Obstacle", {100.f + 3.f * float(i), 0});
            Body(p);
            Shape<CircleCollider2D>(p, false);
            p->SetActive(i % 3 == 0);
            parked.push_back(p);
        }
        Run(1);
        o->SetActive(false);
        rb->MovePosition({1.5f, 0});  // within Box2D's largest move in one step
        if (c.wakeBeforeStep) o->SetActive(true);
        Run(1);
        o->SetActive(true);
        Run(2);
        EXPECT_NEAR(o->transform().position().x, c.expectedX, 1e-4f);
        EXPECT_NEAR(rb->velocity().x, 0.f, 1e-4f);
        // The woken ones move as they were pushed; the parked ones stay.
        for (size_t i = 0; i < parked.size(); ++i) {
            parked[i]->SetActive(i % 2 == 0);
            parked[i]->GetComponent<Rigidbody2D>()->SetVelocity({0, 1});
        }
        Run(60);
        for (size_t i = 0; i < parked.size(); ++i) {
            const float y = parked[i]->transform().position().y;
            if (i % 2 == 0)
                EXPECT_NEAR(y, 1.f, 0.02f) << i;
            else
                EXPECT_EQ(y, 0.f) << i;
        }
        scene.DestroyImmediate(o);
        for (SceneObject* p : parked) scene.DestroyImmediate(p);
    }
}

// A body that cannot turn, spun by writing its transform each frame (as hazards are): the
// shapes are where the angle puts them when something comes. A circle round the body's
// origin is the same at any angle; a box or an off-centre circle is not.
TEST_F(PhysicsTest, BodiesSpunByTheirTransformMeetWhatComesWhereTheAngleHasThem) {
    struct Case {
        const char* name;
        float spinTo;  // degrees, reached in 30 frames
        float laneY;   // the lane a passing body drives along
        bool hits;
    };
    const Case cases[] = {
        {"centred circle", 90, 0, true},
        {"bar", 90, 1.5f, true},          // 4 long, 0.2 thick: upright only after the spin
        {"bar", 0, 1.5f, false},
        {"off-centre circle", 180, -2, true},  // from (0, 2) round to (0, -2)
        {"off-centre circle", 180, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(c.spinTo));
        log.clear();
        SceneObject* rock = Object("rock", "Obstacle", {0, 0});
        rock->SetActive(false);  // the body is made when it wakes, with these fields
        auto* rb = Body(rock);
        rb->fixedRotation = true;
        rb->gravityScale = 0;
        if (std::string(c.name) == "bar")
            Shape<BoxCollider2D>(rock, false, [](auto& s) { s.size = {4, 0.2f}; });
        else
            Shape<CircleCollider2D>(rock, false, [&](auto& s) {
                s.radius = 0.5f;
                if (std::string(c.name) != "centred circle") s.offset = {0, 2};
            });
        rock->SetActive(true);
        for (int i = 1; i <= 30; ++i) {
            rock->transform().SetRotationZ(c.spinTo * static_cast<float>(i) / 30.f);
            Run(1);
        }
        EXPECT_FLOAT_EQ(rb->rotation(), c.spinTo);
        SceneObject* ship = Object("ship", "Player", {-6, c.laneY});
        Body(ship)->gravityScale = 0;
        Shape<CircleCollider2D>(ship, false, [](auto& s) { s.radius = 0.3f; });
        Record(ship);
        Drive(ship, {20, 0});
        for (int i = 0; i < 40; ++i) {  // still spinning a little while it passes
            rock->transform().SetRotationZ(c.spinTo + (i % 2 ? 0.5f : -0.5f));
            Run(1);
        }
        EXPECT_EQ(Count("ship collide Obstacle") > 0, c.hits);
        scene.DestroyImmediate(ship);
        scene.DestroyImmediate(rock);
    }
}

// Kinematic bodies at rest may sleep in Box2D; a body that comes, or a teleport, still
// finds their triggers.
TEST_F(PhysicsTest, KinematicTriggerLongAtRestStillMeetsWhatComesAndFollowsItsTransform) {
    SceneObject* aura = Object("aura", "Aura", {4, 0});
    Body(aura)->SetBodyType(BodyType::Kinematic);
    Shape<CircleCollider2D>(aura, true);
    Record(aura);
    Run(180);  // 3 s at rest
    SceneObject* ship = Object("ship", "Player", {0, 0});
    Body(ship)->gravityScale = 0;
    Shape<CircleCollider2D>(ship, false, [](auto& s) { s.radius = 0.3f; });
    Drive(ship, {10, 0});
    Run(60);  // through it and 6 units past
    EXPECT_EQ(log, (Log{"aura enter Player", "aura exit Player"}));
    Run(120);  // at rest again, long enough to sleep, then put in the ship's way
    log.clear();
    aura->transform().SetPosition({ship->transform().position().x + 3, 0});
    Run(30);
    EXPECT_EQ(log, (Log{"aura enter Player", "aura exit Player"}));
}
