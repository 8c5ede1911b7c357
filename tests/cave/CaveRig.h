/*
 * Sets up a running cave in one constructor call and lets a test drive it by moving the rocket and
 * stepping frames. The constructor seeds the random generator, fills in the difficulty, wires up a
 * PathCreator that is still inactive, then activates it and runs one frame. Meteors report
 * themselves through a static pointer to the rig's list, so only the rig built last collects them.
 * The rig keeps a reference to the scene and plain pointers to what it made there, so the scene
 * must outlive it.
 */
#pragma once
// A small cave on a headless scene: the difficulty controller, the cave builder with plain
// ground and ceiling templates, test templates for every pool, and a stand-in rocket.
#include <string>
#include <vector>

#include "cave/ObjectPooler.h"
#include "cave/PathCreator.h"
#include "cave/PathProgression.h"
#include "objects/IndicatorScript.h"
#include "objects/MissileScript.h"
#include "objects/ObstacleMovementScript.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Renderers.h"

namespace vm::test {

// Notes where and when each meteor was made, and where the far end of the cave was then.
struct MeteorMark : Component {
    // Null while no rig is collecting, and Awake then skips the recording. The list it points to
    // doesn't own the marks.
    static inline std::vector<MeteorMark*>* made = nullptr;
    double bornAt = 0;
    float farEndX = 0;
    void Awake() override {
        bornAt = Time::time;
        // With no PathCreator around, farEndX keeps its 0, which a reader can't tell from a cave
        // end at x = 0.
        if (auto* p = PathCreator::Instance.Get()) farEndX = p->curPathPointLocation.x;
        if (made) made->push_back(this);
    }
};

// These values are copied straight into the components and don't pass the checks made on the JSON
// tables. A test that changes segments has to keep to the limit itself: the table check asks for
// at least 11, one below the default here.
struct CaveOptions {
    int segments = 12;
    int resolution = 4;
    float alongX = 10;
    float alongY = 3;
    std::vector<PathProgressionParameters::LevelObjectType> rows = {{0, 1, 0, 0, 0}};
    PathProgressionParameters::LevelCaveType caves = {1, 0, 0};
    // A fixed seed makes a test draw the same random numbers on each run; change it to get another
    // cave.
    uint64_t seed = 7;
};

inline Template PooledTemplate(const std::string& name, const std::string& tag) {
    // The tag is captured by value because the template runs its function long after this call has
    // returned.
    return Template{name, [tag](SceneObject& o) {
                        o.SetTag(tag);
                        o.AddComponent<ObjectPooler>();
                    }};
}

struct CaveRig {
    Scene& scene;
    PathProgression* progression = nullptr;
    PathCreator* cave = nullptr;
    SceneObject* rocket = nullptr;
    SceneObject* objectParent = nullptr;
    SceneObject* poolHolder = nullptr;
    std::vector<MeteorMark*> meteors;

    explicit CaveRig(Scene& s, const CaveOptions& o = {}) : scene(s) {
        Random::Seed(o.seed);
        // Set before the first frame, so that meteors made during the set-up are recorded too.
        MeteorMark::made = &meteors;
        SceneObject* po = scene.CreateObject("PathProgression");
        progression = po->AddComponent<PathProgression>();
        progression->parameters.alongX = o.alongX;
        progression->parameters.alongY = o.alongY;
        progression->parameters.segmentPerScreen = o.segments;
        progression->parameters.caveType = o.caves;
        progression->parameters.parameters = o.rows;

        rocket = scene.CreateObject("rocket");
        objectParent = scene.CreateObject("objects");
        poolHolder = scene.CreateObject("pool");
        SceneObject* layer = scene.CreateObject("indicators");

        SceneObject* co = scene.CreateObject("PathCreator");
        // Stays inactive until the fields below are filled, so the builder is switched on with its
        // ranges, parents and templates in place.
        co->SetActive(false);
        cave = co->AddComponent<PathCreator>();
        cave->resolution = o.resolution;
        cave->heightVariation = 0.5f;
        cave->sensitivity = 30;
        // Each range is lowest height, highest height and largest change. The narrow range ends at
        // 15 and the normal one starts at 20, so a height tells those two types apart; normal and
        // none meet at 30.
        cave->noneHeightRange = {30, 40, 2};
        cave->normalHeightRange = {20, 30, 2};
        cave->narrowHeightRange = {10, 15, 2};
        cave->objectParent = objectParent;
        cave->poolHolder = poolHolder;
        cave->indicatorLayer = layer;
        cave->rocketStandIn = rocket;
        PathPrefabCollection& p = cave->pathPrefabCollection;
        p.pathPrefab = Shape("ground", "Path");
        p.cavePrefab = Shape("ceiling", "Cave");
        p.auraPrefab = PooledTemplate("aura", "Aura");
        p.shieldPrefab = PooledTemplate("shield", "Shield");
        p.missileBasePrefab = PooledTemplate("base", "Untagged");
        p.missileDisablerPrefab = PooledTemplate("disabler", "MissileDisabler");
        // The asteroid, missile and meteor lists hold one template each, so a random pick from
        // them has a single outcome.
        p.asteroidPrefabs = {Template{"asteroid", [](SceneObject& a) {
                                          a.SetTag("Obstacle");
                                          auto* rb = a.AddComponent<Rigidbody2D>();
                                          // Without gravity, an asteroid doesn't fall during the
                                          // frames a test runs.
                                          rb->gravityScale = 0;
                                          a.AddComponent<CircleCollider2D>();
                                          a.AddComponent<ObstacleMovementScript>();
                                      }}};
        p.missilePrefabs = {Template{"missile", [](SceneObject& m) {
                                         m.SetTag("Missile");
                                         m.AddComponent<MissileScript>();
                                     }}};
        p.meteorPrefabs = {Template{"meteor", [](SceneObject& m) {
                                        m.SetTag("Meteor");
                                        m.AddComponent<MeteorMark>();
                                    }}};
        p.indicatorPrefab =
            Template{"indicator", [](SceneObject& i) { i.AddComponent<IndicatorScript>(); }};
        co->SetActive(true);
        scene.Frame(1.f / 60.f);  // Start: the first ResetPath
    }
    // The scene may go on after the rig; a meteor waking then must not write to a list that is
    // gone.
    ~CaveRig() { MeteorMark::made = nullptr; }

    static Template Shape(const std::string& name, const std::string& tag) {
        return Template{name, [tag](SceneObject& o) {
                            o.SetTag(tag);
                            o.AddComponent<MeshRenderer>();
                            o.AddComponent<EdgeCollider2D>();
                        }};
    }

    // Only places the rocket; the cave reacts in the frames run afterwards. With alongX at 10,
    // placing it 100.5 past the oldest path point and running a frame makes the cave add one
    // segment.
    void MoveRocketTo(float x, float y = 0) { rocket->transform().SetPosition({x, y, 0}); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(1.f / 60.f);
    }
    // Runs frames until `seconds` of game time have passed.
    void Seconds(double seconds) {
        // Whole frames are run, so the end can be overshot by part of one: if each frame adds 1/60
        // s, 0.02 s takes two. The loop ends only if frames advance Time::time.
        const double end = Time::time + seconds;
        while (Time::time < end) scene.Frame(1.f / 60.f);
    }
};

}  // namespace vm::test
