// The geometry half of the cave builder: path points, cave heights, curve sampling,
// meshes, colliders, the treadmill, the smoothed midline and the revival point.
#include "PathCreator.h"

#include <algorithm>

#include "ObjectPooler.h"
#include "PathProgression.h"
#include "Patterns.h"
#include "platform/app/Report.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Renderers.h"
#include "run/GameController.h"

namespace vm {

namespace {
constexpr float kCapDepth = 100.f;  // the ground mesh reaches this far down, the ceiling up
// The oldest segment is recycled once the rocket is this far past its end point.
constexpr float kRecycleDistance = 100.f;
// Segment counts of a run: up to this one the cave keeps its starting heights (a flat
// tunnel), past the next objects are placed, and every cave-type period a new type is drawn.
constexpr int32_t kFlatTunnelSegments = 10;
constexpr int32_t kFirstObjectSegment = 20;
constexpr int32_t kCaveTypePeriod = 50;
// Where a run's cave starts: the first ground point, the next one (its x is replaced by the
// first segment step), and the starting cave height.
constexpr Vec2 kStartPoint{-60.f, -7.5f};
constexpr Vec2 kSecondPoint{-40.f, -7.5f};
constexpr float kStartCaveHeight = 50.f;
// Of the broad-phase proxies a recycle moves (one per edge of the two walls' new segment,
// 16 at the shipped resolution), how many move in the recycling frame, which also builds
// the segment, updates the chains and places the segment's objects; the rest move at the
// next step. With the meshes out of the recycling frame, this share leaves the two frames'
// extra work about even in a pilot-flown run.
constexpr size_t kProxiesMovedAtOnce = 4;
// A recycle's meshes are sent this many frames after it: after the step that moves the rest
// of its proxies.
constexpr int kMeshDelayFrames = 2;
}  // namespace

void PathCreator::Awake() {
    if (Instance && Instance.Get() != this) {
        ifDuplicate_ = true;
        scene().Destroy(&gameObject());
        return;
    }
    Instance = this;
    InitializePathVariables();
    SetupObjectPool();
}

void PathCreator::Start() {
    if (ifDuplicate_) return;
    ResetPath();
}

void PathCreator::Update() {
    if (ifDuplicate_) return;
    if (meshesDueIn_ > 0 && --meshesDueIn_ == 0) PublishWallMeshes();
    PathTreadmill();
}

void PathCreator::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

SceneObject* PathCreator::Player() const {
    if (auto* gc = GameController::Instance.Get()) return gc->GetPlayerReference();
    return rocketStandIn.Get();
}

void PathCreator::InitializePathVariables() {
    for (CaveWall* w : {&ground, &ceiling}) {
        w->CreateMeshes();
        w->Clear(0, resolution);
    }
    // The aura ring never changes: make its offsets once instead of once per ring.
    ringOffsets_ = Patterns::Circular(6, 5);
    poolerScratch_.reserve(16);
    meteorRoutines_.reserve(64);
}

void PathCreator::ResetPath() {
    meshesDueIn_ = 0;  // the walls are built anew
    StopAllRoutines();
    meteorRoutines_.clear();
    pathPointCollection.clear();
    ClearObjects(missileObjects);
    ClearObjects(objectCollection);
    IntializePath();
    if (auto* progression = PathProgression::Instance.Get()) {
        progression->Initialize();
    } else {
        Log::Error("PathCreator: no PathProgression is registered; the cave cannot be built");
        return;
    }
    StartRoutine(ClearObjectsAfterInterval());
    pathPointCollection.clear();
    prevPathPointLocation = kStartPoint;
    curPathPointLocation = kSecondPoint;
    prevCaveHeight = curCaveHeight = kStartCaveHeight;
    narrowness_ = narrowFrom_ = 0;
    AddInitialVertexToMesh();
    ifPathLoopReady = false;
    PathBuilder();
    prevHeight = 0;
    ifPathLoopReady = true;
}

void PathCreator::IntializePath() {
    // Each old shape goes on its own: one left behind would keep the last run's collider.
    if (pathShape) scene().Destroy(pathShape.Get());
    if (caveShape) scene().Destroy(caveShape.Get());
    maxPoints = 0;
    if (auto* progression = PathProgression::Instance.Get())
        maxPoints = progression->parameters.segmentPerScreen;
    auto makeShape = [&](CaveWall& wall, const Template& t, const char* fallbackName) {
        SceneObject* obj = t ? scene().Instantiate(t) : scene().CreateObject(fallbackName);
        if (!t) Log::Error(std::string("PathCreator: no template for the ") + fallbackName);
        wall.Attach(*obj, "Path");
        wall.Clear(maxPoints, resolution);
    };
    makeShape(ground, pathPrefabCollection.pathPrefab, "ground");
    makeShape(ceiling, pathPrefabCollection.cavePrefab, "ceiling");
    // Most of a recycle is Box2D moving the rewritten chain parts in its broad phase: the
    // parts wait, and PublishWalls moves some of them, so that a recycle's work falls
    // evenly in its own frame and the next one's step.
    for (CaveWall* w : {&ground, &ceiling})
        if (EdgeCollider2D* c = w->collider.Get()) c->deferBroadPhaseMoves = true;
    pointsPerSet = resolution + 1;
    caveType = CaveType::none;
    pathPointCollection.reserve(static_cast<size_t>(maxPoints) + 1);
}

void PathCreator::AddInitialVertexToMesh() {
    ground.AddLeadingCap(prevPathPointLocation, kCapDepth, look);
    ceiling.AddLeadingCap(prevPathPointLocation, kCapDepth, look);
}

void PathCreator::PathBuilder() {
    auto* progression = PathProgression::Instance.Get();
    if (!progression) return;
    bool built = false;
    // Meshes still waiting take the lists before they change.
    if (meshesDueIn_ > 0 && static_cast<int32_t>(pathPointCollection.size()) < maxPoints)
        PublishWallMeshes();
    while (static_cast<int32_t>(pathPointCollection.size()) < maxPoints) {
        AddingBasePoints();
        progression->IncrementSegmentCounter();
        ++segmentsBuilt;
        built = true;
    }
    if (!built) return;
    // The meshes and colliders take the lists once for the whole batch: nothing reads them
    // in between.
    PublishWalls();
    // The placement counts are written as they change; a recycle changes only this one.
    if (ifPathLoopReady)
        Report::data()["segmentsBuilt"] = segmentsBuilt;
    else
        WriteReport();
}

void PathCreator::PublishWalls() {
    if (!ifPathLoopReady) {  // a run's first segments: all at once
        ground.Publish(look);
        ceiling.Publish(look);
        return;
    }
    ground.PublishCollider();
    ceiling.PublishCollider();
    if (PhysicsWorld* w = PhysicsWorld::Of(scene()))
        w->MoveWaitingChainProxies(kProxiesMovedAtOnce);
    meshesDueIn_ = kMeshDelayFrames;
}

void PathCreator::PublishWallMeshes() {
    ground.PublishMeshes(look);
    ceiling.PublishMeshes(look);
    meshesDueIn_ = 0;
}

void PathCreator::AddingBasePoints() {
    auto* progression = PathProgression::Instance.Get();
    if (!progression) return;
    const int32_t n = progression->GetSegmentCount();
    curPathPointLocation.x = prevPathPointLocation.x + progression->parameters.alongX;
    if (n > kFlatTunnelSegments) {
        SetCaveHeight();
        CreatePath();
        if (n > kFirstObjectSegment) {
            AddingAura();
            AddingObjects();
            if (n % kCaveTypePeriod == 0) {
                // Takes effect from the next segment on: this one is already shaped.
                caveType = progression->GetRandomCaveType();
                if (caveType == CaveType::narrow) AddingMissileDisabler();
            }
        }
    } else {
        CreatePath();
    }
    pathPointCollection.push_back(
        {curPathPointLocation.x, curPathPointLocation.y, curPathPointLocation.y + curCaveHeight});
    prevPathPointLocation = curPathPointLocation;
    prevCaveHeight = curCaveHeight;
}

void PathCreator::SetCaveHeight() {
    auto* progression = PathProgression::Instance.Get();
    const float alongY = progression ? progression->parameters.alongY : 0.f;
    const float h = prevCaveHeight;
    float groundStep = 0;
    switch (caveType) {
        case CaveType::narrow: {
            const Vec3 r = narrowHeightRange;
            if (h >= r.x && h <= r.y)
                curCaveHeight = Clamp(h + Random::Range(-r.z, r.z), r.x, r.y);
            else
                curCaveHeight = std::max(h + Random::Range(-r.z, 0.f), r.x);
            groundStep = Random::Range(-4.f, 4.f);
            break;
        }
        case CaveType::normal: {
            const Vec3 r = normalHeightRange;
            if (h >= r.x && h <= r.y)
                curCaveHeight = Clamp(h + Random::Range(-r.z, r.z), r.x, r.y);
            else if (h > r.y)
                curCaveHeight = std::max(h + Random::Range(-r.z, 0.f), r.x);
            else
                curCaveHeight = std::min(h + Random::Range(0.f, alongY), r.y);
            groundStep = Random::Range(-alongY, alongY);
            break;
        }
        case CaveType::none:
        default: {
            const Vec3 r = noneHeightRange;
            if (h >= r.x && h <= r.y)
                curCaveHeight = Clamp(h + Random::Range(-r.z, r.z), r.x, r.y);
            else
                curCaveHeight = std::min(h + Random::Range(0.f, r.z), r.y);
            groundStep = Random::Range(-alongY, alongY);
            break;
        }
    }
    curPathPointLocation.y += groundStep;
}

void PathCreator::CreatePath() {
    if (ifPathLoopReady) RemoveStartingVertices();
    // The rim turns toward the narrow colour (or back) over a few segments.
    const float from = narrowFrom_ = narrowness_;
    const float target = caveType == CaveType::narrow ? 1.f : 0.f;
    const float step = 1.f / static_cast<float>(std::max(typeBlendSegments, 1));
    narrowness_ = from < target ? std::min(from + step, target) : std::max(from - step, target);
    CreateBaseVertices(prevPathPointLocation, curPathPointLocation);
    CreateCaveVertices(prevPathPointLocation + Vec2{0, prevCaveHeight},
                       curPathPointLocation + Vec2{0, curCaveHeight});
}

Vec2 PathCreator::EvaluateBezierCubic(Vec2 start, Vec2 rightTangent, Vec2 leftTangent, Vec2 end,
                                      float time) {
    const Vec2 a = Lerp(start, rightTangent, time);
    const Vec2 b = Lerp(rightTangent, leftTangent, time);
    const Vec2 c = Lerp(leftTangent, end, time);
    const Vec2 d = Lerp(a, b, time);
    const Vec2 e = Lerp(b, c, time);
    return Lerp(d, e, time);
}

void PathCreator::CreateBaseVertices(Vec2 start, Vec2 end) {
    ground.AddSegment(start, end, resolution, heightVariation, kCapDepth, look, narrowFrom_,
                      narrowness_);
    if (!ifPathLoopReady) ground.AddFan(pointsPerSet);
}

void PathCreator::CreateCaveVertices(Vec2 start, Vec2 end) {
    ceiling.AddSegment(start, end, resolution, heightVariation, kCapDepth, look, narrowFrom_,
                       narrowness_);
    if (!ifPathLoopReady) ceiling.AddFan(pointsPerSet);
}

void PathCreator::RemoveStartingVertices() {
    ground.DropOldestSegment(pointsPerSet, look);
    ceiling.DropOldestSegment(pointsPerSet, look);
}

void PathCreator::PathTreadmill() {
    SceneObject* player = Player();
    if (!player || pathPointCollection.empty()) return;
    if (player->transform().position().x - pathPointCollection.front().x > kRecycleDistance) {
        pathPointCollection.erase(pathPointCollection.begin());
        PathBuilder();
    }
}

float PathCreator::GetCaveHeight() {
    if (pathPointCollection.empty()) return prevHeight;  // no run: nothing to follow
    float sum = 0;
    for (const Vec3& p : pathPointCollection) sum += (p.y + p.z) * 0.5f;
    const float target = sum / static_cast<float>(pathPointCollection.size());
    const float dt = Time::deltaTime;
    const float out = SmoothDamp(prevHeight, target, currentVelocity, dt * sensitivity, dt);
    prevHeight = out;
    return out;
}

Vec3 PathCreator::GetRevivalPosition() const {
    if (pathPointCollection.empty()) return {};
    // A valid table keeps at least 11 live points; fall back to the farthest one.
    const size_t i = std::min<size_t>(10, pathPointCollection.size() - 1);
    const Vec3& p = pathPointCollection[i];
    return {p.x, (p.y + p.z) * 0.5f, 0};
}

void PathCreator::WritePlaced(const char* key, int64_t count) const {
    Report::data()["placed"][key] = count;
}

void PathCreator::WriteReport() const {
    // Written whole when a run's cave is built, then each count as it changes; the keys are
    // short enough to stay unallocated.
    auto& r = Report::data();
    r["segmentsBuilt"] = segmentsBuilt;
    auto& p = r["placed"];
    p["auraRing"] = placed.auraRing;
    p["asteroid"] = placed.asteroid;
    p["shield"] = placed.shield;
    p["missileBase"] = placed.missileBase;
    p["meteorDrop"] = placed.meteorDrop;
    p["missileDisabler"] = placed.missileDisabler;
}

}  // namespace vm
