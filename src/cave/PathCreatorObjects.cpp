// The placement half of the cave builder: aura rings, hazards and pickups from the pool,
// missile launches, meteor drops, missile disabling, and clearing what falls behind.
#include <algorithm>

#include "ObjectPooler.h"
#include "PathCreator.h"
#include "PathProgression.h"
#include "objects/IndicatorScript.h"
#include "objects/MissileScript.h"
#include "objects/ObstacleMovementScript.h"
#include "platform/app/Report.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/math/Quat.h"
#include "run/PlayerMovement.h"

namespace vm {

namespace {
constexpr float kClearDistance = 100.f;  // objects farther behind the rocket are recycled
constexpr float kClearInterval = 0.1f;
constexpr Color kIndicatorRed{1, 0, 0, 1};

// Points one indicator at its target in red. The two callers differ in rotation: missiles pass 0,
// meteors pass 180. An indicator without an IndicatorScript is left as it was made.
void BindIndicator(SceneObject* indicator, SceneObject* target, float rotation) {
    if (auto* script = indicator->GetComponent<IndicatorScript>())
        script->SetTarget(target, kIndicatorRed, rotation);
}
}  // namespace

// Runs before the placement methods, which use objectPool without checking it. A holder set
// beforehand is kept; otherwise one is created and stored in poolHolder.
void PathCreator::SetupObjectPool() {
    SceneObject* holder = poolHolder.Get();
    if (!holder) {
        holder = scene().CreateObject("PoolHolder");
        poolHolder = holder;
    }
    // Aura and asteroid pools scale with the segments per screen: 3 segments give 30 aura pieces
    // and 6 asteroids. The other pools have fixed sizes, so they are declared even when n is 0.
    const int32_t n =
        PathProgression::Instance ? PathProgression::Instance->parameters.segmentPerScreen : 0;
    if (!PathProgression::Instance)
        Log::Error("PathCreator: created before PathProgression; the pools are sized 0");
    const PathPrefabCollection& p = pathPrefabCollection;
    objectPool = std::make_unique<ObjectPool>(holder);
    std::vector<ObjectPool::PoolType> declarations;
    declarations.emplace_back("aura", 10 * n, p.auraPrefab);
    declarations.emplace_back("shield", 4, p.shieldPrefab);
    declarations.emplace_back("missileBase", 3, p.missileBasePrefab);
    declarations.emplace_back("asteroid", 2 * n, p.asteroidPrefabs);
    declarations.emplace_back("missile", 10, p.missilePrefabs);
    declarations.emplace_back("missileDisabler", 2, p.missileDisablerPrefab);
    objectPool->AddPools(std::move(declarations));
    // Room for 16 objects per segment on screen, 48 for n = 3. The max keeps room for 16 when n is
    // 0.
    objectCollection.reserve(static_cast<size_t>(16 * std::max(n, 1)));
    missileObjects.reserve(64);
}

// Places one ring around a random centre near the far end of the cave. A draw below 0.95 ends the
// call, so with even draws about one call in twenty goes on.
void PathCreator::AddingAura() {
    if (Random::Value() < 0.95f) return;
    const float dx = Random::Range(-15.f, 15.f);
    // The margin of 10 keeps the centre off both walls: at a cave height of 50 it lies 10 to 40
    // above the ground point.
    const float dy = Random::Range(10.f, curCaveHeight - 10.f);
    const Vec2 centre = curPathPointLocation + Vec2{dx, dy};
    for (const Vec2& offset : ringOffsets_) {
        SceneObject* aura = objectPool->GetPooledObject("aura");
        // A dry pool ends the ring here. The pieces already placed are in objectCollection and get
        // recycled like the rest, but the ring is not counted.
        if (!aura) return;
        aura->transform().SetPosition(Vec3(centre + offset));
        objectCollection.push_back(aura);
    }
    ++placed.auraRing;
    WritePlaced("auraRing", placed.auraRing);
}

void PathCreator::AddingObjects() {
    auto* progression = PathProgression::Instance.Get();
    if (!progression) return;
    // k is 0 or 1, so the loop runs at most once. In a narrow cave it is 0, and then no value is
    // drawn from the object sequence either.
    const int32_t k = progression->GetObjectNumbers(caveType);
    for (int32_t i = 0; i < k; ++i) {
        switch (progression->GetRandomObject()) {
            case PathProgression::ObjectType::asteroid:
                AddingAsteroid();
                break;
            case PathProgression::ObjectType::shield:
                AddingShield();
                break;
            case PathProgression::ObjectType::missileBase:
                AddingMissileBase();
                break;
            case PathProgression::ObjectType::meteor: {
                // The routine takes its ticket as it starts; it removes its entry at its end.
                const uint64_t ticket = nextMeteorTicket_;
                // The ticket was copied before this call because the routine advances
                // nextMeteorTicket_ itself. The entry pairs the handle with that number, so the
                // routine can find it again without knowing its own handle.
                const RoutineHandle h = StartRoutine(MeteorGenerate());
                if (h) meteorRoutines_.push_back({ticket, h});
                // Counts drops, not meteors: one routine may release several.
                ++placed.meteorDrop;
                WritePlaced("meteorDrop", placed.meteorDrop);
                break;
            }
        }
    }
}

// Scatters an object around the far end: up to 15 units to either side of the current path point
// and between 0 and the cave height above it. The offset is measured from that point's ground
// height, not from the curve at the shifted x.
void PathCreator::SettingFloatingObjects(SceneObject& object, float size, bool ifRotate) {
    const float dx = Random::Range(-15.f, 15.f);
    const float dy = Random::Range(0.f, curCaveHeight);
    object.transform().SetPosition(Vec3(curPathPointLocation + Vec2{dx, dy}));
    if (ifRotate) object.transform().SetRotation(Quat::FromZ(Random::Range(0.f, 360.f)));
    object.transform().SetLocalScale({size, size, 1});
}

void PathCreator::AddingAsteroid() {
    SceneObject* asteroid = objectPool->GetPooledObject("asteroid");
    if (!asteroid) return;
    // One size serves both the obstacle's parameters and the visible scale, so the two agree. It
    // is drawn anew on each use because the object comes from a pool.
    const float size = Random::Range(2.f, 5.f);
    if (auto* obstacle = asteroid->GetComponent<ObstacleMovementScript>())
        obstacle->SetObstacleParameters(size);
    SettingFloatingObjects(*asteroid, size, true);
    asteroid->transform().SetParent(objectParent ? &objectParent->transform() : nullptr);
    objectCollection.push_back(asteroid);
    ++placed.asteroid;
    WritePlaced("asteroid", placed.asteroid);
}

void PathCreator::AddingShield() {
    SceneObject* shield = objectPool->GetPooledObject("shield");
    if (!shield) return;
    SettingFloatingObjects(*shield, 1.f, false);
    shield->transform().SetParent(objectParent ? &objectParent->transform() : nullptr);
    objectCollection.push_back(shield);
    ++placed.shield;
    WritePlaced("shield", placed.shield);
}

// Unlike the floating objects, the base stands exactly on the current path point, with no random
// offset.
void PathCreator::AddingMissileBase() {
    SceneObject* base = objectPool->GetPooledObject("missileBase");
    if (!base) return;
    base->transform().SetParent(objectParent ? &objectParent->transform() : nullptr);
    base->transform().SetPosition(Vec3(curPathPointLocation));
    objectCollection.push_back(base);
    ++placed.missileBase;
    WritePlaced("missileBase", placed.missileBase);
}

// AddingObjects never picks this one, as the object types it switches over have no disabler; it is
// placed only by a direct call.
void PathCreator::AddingMissileDisabler() {
    SceneObject* disabler = objectPool->GetPooledObject("missileDisabler");
    if (!disabler) return;
    disabler->transform().SetParent(objectParent ? &objectParent->transform() : nullptr);
    disabler->transform().SetPosition(Vec3(curPathPointLocation));
    objectCollection.push_back(disabler);
    ++placed.missileDisabler;
    WritePlaced("missileDisabler", placed.missileDisabler);
}

// Launches missiles from behind the rocket, each with its own indicator if there is a template for
// one. Without a rocket nothing happens; a rocket without PlayerMovement passes a speed of 0.
void PathCreator::OnPlayerEnterMissileZone() {
    SceneObject* rocket = Player();
    if (!rocket) return;
    float rocketSpeed = 0;
    if (auto* pm = rocket->GetComponent<PlayerMovement>()) rocketSpeed = pm->data.speed;
    const int count = Random::Range(1, 3);
    for (int i = 0; i < count; ++i) {
        SceneObject* missile = objectPool->GetPooledObject("missile");
        if (!missile) return;
        // A pooled missile may still carry the rotation of an earlier flight, so it is reset
        // before aiming.
        missile->transform().SetRotation(Quat::Identity());
        const float back = Random::Range(40.f, 100.f);
        const float up = Random::Range(0.f, 40.f);
        // With the rocket at (200, 30), a missile starts at x 100 to 160 and y 30 to 70.
        missile->transform().SetPosition(rocket->transform().position() + Vec3{-back, up, 0});
        if (auto* script = missile->GetComponent<MissileScript>())
            script->SetTarget(rocket, rocketSpeed, true);
        // Missiles go into missileObjects, not objectCollection, so the distance check in
        // ClearObjectsAfterInterval does not touch them; PlayerBeingRevived clears them.
        missileObjects.push_back(missile);
        if (const Template& t = pathPrefabCollection.indicatorPrefab) {
            SceneObject* indicator = scene().Instantiate(t, {}, {}, indicatorLayer.Get());
            BindIndicator(indicator, missile, 0.f);
            missileObjects.push_back(indicator);
        }
        ++missilesLaunched;
    }
    Report::data()["missilesLaunched"] = missilesLaunched;
}

// Releases one meteor per pass at the far end of the cave and waits between passes. AddingObjects
// starts it and keeps its handle so that StopMeteorRoutines can end it early.
Routine PathCreator::MeteorGenerate() {
    const uint64_t ticket = nextMeteorTicket_++;
    int count = Random::Range(1, 3);
    while (count > 0) {
        // The far end of the cave at this moment: it moves on while the routine waits.
        const float dy = Random::Range(0.f, curCaveHeight);
        const Vec3 position(curPathPointLocation + Vec2{0, dy});
        const auto& meteors = pathPrefabCollection.meteorPrefabs;
        // Without a meteor template the passes and waits still run, but nothing is created.
        if (!meteors.empty() && meteors.front()) {
            SceneObject* meteor = scene().Instantiate(meteors.front(), position, Quat::Identity());
            if (const Template& t = pathPrefabCollection.indicatorPrefab) {
                SceneObject* indicator = scene().Instantiate(t, {}, {}, indicatorLayer.Get());
                BindIndicator(indicator, meteor, 180.f);
                missileObjects.push_back(indicator);
            }
        }
        count -= 1;
        // The wait also follows the last meteor, so the entry in meteorRoutines_ outlives that
        // meteor's release by 1 to 5 seconds.
        co_await Seconds{Random::Range(1.f, 5.f)};
    }
    // Found by ticket rather than by index, since entries shift as other routines finish.
    std::erase_if(meteorRoutines_, [ticket](const MeteorRun& r) { return r.ticket == ticket; });
}

// A stopped routine does not reach the line that erases its own entry, so the list is emptied
// here.
void PathCreator::StopMeteorRoutines() {
    for (const MeteorRun& r : meteorRoutines_) StopRoutine(r.handle);
    meteorRoutines_.clear();
}

// Touches no missile itself: it only raises the event, and the listeners act on it.
void PathCreator::DisableMissiles() {
    if (OnPlayerEnterNarrowCave.HasListeners()) OnPlayerEnterNarrowCave.Raise();
}

// Returns an object together with the pooled children attached to it. The scratch list is a
// member, so its storage is reused between calls; a nested call would overwrite it during the
// walk.
void PathCreator::RecycleObject(SceneObject* object) {
    if (!object) return;
    // Collected first: returning reparents the children while we would walk them.
    poolerScratch_.clear();
    object->GetComponentsInChildren<ObjectPooler>(poolerScratch_, false);
    auto* own = object->GetComponent<ObjectPooler>();
    for (size_t i = 0; i < poolerScratch_.size(); ++i) poolerScratch_[i]->ReturnToPool();
    if (own) own->ReturnToPool();  // a second return is harmless
}

// Empties the given list after recycling what still exists; entries whose object is gone are
// skipped.
void PathCreator::ClearObjects(std::vector<Ref<SceneObject>>& list) {
    for (size_t i = 0; i < list.size(); ++i)
        if (SceneObject* obj = list[i].Get()) RecycleObject(obj);
    list.clear();
}

// Endless sweep, about ten times a second, that also drives the building: each object recycled
// here calls PathBuilder once. With no rocket it just waits and looks again.
Routine PathCreator::ClearObjectsAfterInterval() {
    for (;;) {
        if (SceneObject* rocket = Player()) {
            const float rocketX = rocket->transform().position().x;
            // Index walk: recycling and PathBuilder may append to the list meanwhile.
            for (size_t i = 0; i < objectCollection.size();) {
                SceneObject* obj = objectCollection[i].Get();
                // An object that is already gone is dropped from the list without a PathBuilder
                // call. The index stays, because the next entry has moved into this place.
                if (!obj) {
                    objectCollection.erase(objectCollection.begin() +
                                           static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                // With the rocket at x 250, an object at 149 is 101 behind and goes; one at
                // exactly 150 stays until the next sweep that finds it farther back.
                if (rocketX - obj->transform().position().x > kClearDistance) {
                    // Erased before the two calls below, while i still names this entry. obj was
                    // read beforehand, so it does not depend on the list, which PathBuilder may
                    // grow.
                    objectCollection.erase(objectCollection.begin() +
                                           static_cast<std::ptrdiff_t>(i));
                    RecycleObject(obj);
                    PathBuilder();
                    continue;
                }
                ++i;
            }
        }
        co_await Seconds{kClearInterval};
    }
}

// Clears the missiles, the listed indicators and the drops still to come. Objects in
// objectCollection stay where they are.
void PathCreator::PlayerBeingRevived() {
    ClearObjects(missileObjects);
    StopMeteorRoutines();
}

}  // namespace vm
