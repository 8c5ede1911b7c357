#include <gtest/gtest.h>

#include <algorithm>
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
// touch it at once.
TEST_F(PhysicsTest, MovePositionIntoEdgeChainCollidesOnceWithTheChainsTag) {
    for (float dir : {1.f, -1.f}) {
        SCOPED_TRACE(dir);
        log.clear();
        SceneObject* wall = Object("wall", "Cave", {0, 0});
        Record(wall);
        auto* edge = wall->AddComponent<EdgeCollider2D>();
        edge->SetPoints(VerticalLine(5.f * dir, -20, 20, 401));  // a vertex every 0.1 at y=0

        SceneObject* rocket = Object("rocket", "Player", {0, 0});
        Body(rocket);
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

}  // namespace
