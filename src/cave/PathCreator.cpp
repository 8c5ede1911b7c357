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
#include "platform/render/Renderers.h"
#include "run/GameController.h"

namespace vm {

namespace {
constexpr float kCapDepth = 100.f;     // the ground mesh reaches this far down, the ceiling up
constexpr float kTangentHandle = 5.f;  // every segment leaves and enters its points flat
constexpr float kRecycleDistance = 100.f;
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
    mesh = std::make_shared<Mesh>();
    caveMesh = std::make_shared<Mesh>();
    rimMesh = std::make_shared<Mesh>();
    caveRimMesh = std::make_shared<Mesh>();
    faceMesh = std::make_shared<Mesh>();
    caveFaceMesh = std::make_shared<Mesh>();
    positionList.clear();
    cavePositionList.clear();
    trianglesList.clear();
    caveTrianglesList.clear();
    groundColliderList.clear();
    caveColliderlist.clear();
    groundColorList.clear();
    caveColorList.clear();
    // The aura ring never changes: make its offsets once instead of once per ring.
    ringOffsets_ = Patterns::Circular(6, 5);
    poolerScratch_.reserve(16);
    meteorRoutines_.reserve(64);
}

void PathCreator::ResetPath() {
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
    prevPathPointLocation = {-60.f, -7.5f};
    curPathPointLocation = {-40.f, -7.5f};
    prevCaveHeight = curCaveHeight = 50.f;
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
    auto makeShape = [&](const Template& t, const char* fallbackName,
                         std::shared_ptr<Mesh>& m) -> SceneObject* {
        SceneObject* obj = t ? scene().Instantiate(t) : scene().CreateObject(fallbackName);
        if (!t) Log::Error(std::string("PathCreator: no template for the ") + fallbackName);
        m->Clear();
        if (auto* r = obj->GetComponent<MeshRenderer>()) {
            r->mesh = m;
            r->sortingLayerName = "Path";
        }
        return obj;
    };
    auto attachStrip = [](SceneObject& shape, const char* child, std::shared_ptr<Mesh>& m) {
        m->Clear();
        if (SceneObject* o = shape.Find(child))
            if (auto* r = o->GetComponent<MeshRenderer>()) r->mesh = m;
    };
    SceneObject* ground = makeShape(pathPrefabCollection.pathPrefab, "ground", mesh);
    attachStrip(*ground, "Rim", rimMesh);
    attachStrip(*ground, "Face", faceMesh);
    pathShape = ground;
    edgeCollider = ground->GetComponent<EdgeCollider2D>();
    positionList.clear();
    trianglesList.clear();
    groundColliderList.clear();
    groundColorList.clear();
    groundRimList.clear();
    SceneObject* ceiling = makeShape(pathPrefabCollection.cavePrefab, "ceiling", caveMesh);
    attachStrip(*ceiling, "Rim", caveRimMesh);
    attachStrip(*ceiling, "Face", caveFaceMesh);
    caveShape = ceiling;
    caveCollider = ceiling->GetComponent<EdgeCollider2D>();
    cavePositionList.clear();
    caveTrianglesList.clear();
    caveColliderlist.clear();
    caveColorList.clear();
    caveRimList.clear();
    pointsPerSet = resolution + 1;
    caveType = CaveType::none;
    maxPoints = 0;
    if (auto* progression = PathProgression::Instance.Get())
        maxPoints = progression->parameters.segmentPerScreen;
    // One block more than a full cave, so the treadmill never reallocates.
    const size_t vertices = 1 + static_cast<size_t>(maxPoints + 1) * (resolution + 2);
    const size_t samples = static_cast<size_t>(maxPoints + 1) * resolution;
    for (auto* v : {&positionList, &cavePositionList}) v->reserve(vertices);
    for (auto* c : {&groundColorList, &caveColorList, &groundRimList, &caveRimList})
        c->reserve(vertices);
    for (auto* p : {&groundColliderList, &caveColliderlist}) p->reserve(samples);
    for (auto* t : {&trianglesList, &caveTrianglesList})
        t->reserve(3 * static_cast<size_t>(maxPoints) * (resolution + 1));
    pathPointCollection.reserve(static_cast<size_t>(maxPoints) + 1);
    rimVertices_.reserve(2 * vertices);
    rimColors_.reserve(2 * vertices);
    rimTriangles_.reserve(6 * vertices);
}

void PathCreator::AddInitialVertexToMesh() {
    positionList.push_back(Vec3(prevPathPointLocation + Vec2{0, -kCapDepth}));
    groundColorList.push_back(deepColor);
    groundRimList.push_back(Color::Clear());
    cavePositionList.push_back(Vec3(prevPathPointLocation + Vec2{0, kCapDepth}));
    caveColorList.push_back(deepColor);
    caveRimList.push_back(Color::Clear());
}

void PathCreator::PathBuilder() {
    auto* progression = PathProgression::Instance.Get();
    if (!progression) return;
    bool built = false;
    while (static_cast<int32_t>(pathPointCollection.size()) < maxPoints) {
        AddingBasePoints();
        progression->IncrementSegmentCounter();
        ++segmentsBuilt;
        built = true;
    }
    if (built) WriteReport();
}

void PathCreator::AddingBasePoints() {
    auto* progression = PathProgression::Instance.Get();
    if (!progression) return;
    const int32_t n = progression->GetSegmentCount();
    curPathPointLocation.x = prevPathPointLocation.x + progression->parameters.alongX;
    if (n > 10) {
        SetCaveHeight();
        CreatePath();
        if (n > 20) {
            AddingAura();
            AddingObjects();
            if (n % 50 == 0) {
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

Color PathCreator::EdgeColorAt(float x) const {
    // Slow bands of lighter and darker rock along the cave, so no two stretches look alike.
    const float band = 0.75f + 0.5f * PerlinNoise(x * 0.015f, 0.37f);
    Color c = edgeColor * band;
    c.a = 1;
    return c;
}

void PathCreator::SampleSegment(Vec2 start, Vec2 end, float capOffset, std::vector<Vec3>& vertices,
                                std::vector<Vec2>& colliderPoints, std::vector<Color>& colors,
                                std::vector<Color>& rims) {
    const Vec2 right = start + Vec2{kTangentHandle, 0};
    const Vec2 left = end - Vec2{kTangentHandle, 0};
    const Color rim = caveType == CaveType::narrow ? narrowRimColor : rimColor;
    // The body is only dimly lit at the edge: the face strip carries the light.
    const Color body = Lerp(deepColor, EdgeColorAt(end.x), 0.5f);
    for (int32_t k = 0; k < resolution; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(resolution);
        Vec2 p = EvaluateBezierCubic(start, right, left, end, t);
        p.y += Random::Range(-heightVariation, heightVariation);
        vertices.push_back(Vec3(p));
        colliderPoints.push_back(p);
        colors.push_back(body);
        rims.push_back(rim);
    }
    vertices.push_back(Vec3(end));
    colors.push_back(body);
    rims.push_back(rim);
    vertices.push_back(Vec3(end + Vec2{0, capOffset}));
    colors.push_back(deepColor);
    rims.push_back(Color::Clear());
}

void PathCreator::ApplyMesh(Mesh& m, const std::vector<Vec3>& vertices,
                            const std::vector<int32_t>& triangles, const std::vector<Color>& colors,
                            EdgeCollider2D* collider, const std::vector<Vec2>& colliderPoints) {
    m.Clear();
    m.SetVertices(vertices);
    m.SetTriangles(triangles);
    m.SetColors(colors);
    if (collider) collider->SetPoints(colliderPoints);
}

void PathCreator::BuildStrip(Mesh* strip, const std::vector<Vec3>& vertices,
                             const std::vector<Color>* perVertex, float offset) {
    if (!strip) return;
    rimVertices_.clear();
    rimColors_.clear();
    rimTriangles_.clear();
    // Every vertex but the caps (index 0 and the last of each block) lies on the edge.
    const size_t block = static_cast<size_t>(resolution) + 2;
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (i % block == 0) continue;
        const Color a = perVertex && i < perVertex->size()
                            ? (*perVertex)[i]
                            : EdgeColorAt(vertices[i].x).WithAlpha(faceAlpha);
        const Color b = a.WithAlpha(0);
        rimVertices_.push_back(vertices[i]);
        rimColors_.push_back(a);
        rimVertices_.push_back(vertices[i] + Vec3{0, offset, 0});
        rimColors_.push_back(b);
    }
    const int32_t pairs = static_cast<int32_t>(rimVertices_.size() / 2);
    for (int32_t j = 0; j + 1 < pairs; ++j) {
        const int32_t a = 2 * j;
        rimTriangles_.insert(rimTriangles_.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    strip->Clear();
    strip->SetVertices(rimVertices_);
    strip->SetTriangles(rimTriangles_);
    strip->SetColors(rimColors_);
}

void PathCreator::BuildStrips(bool ground) {
    const float inward = ground ? -1.f : 1.f;
    const auto& vertices = ground ? positionList : cavePositionList;
    if (faceDepth > 0)
        BuildStrip((ground ? faceMesh : caveFaceMesh).get(), vertices, nullptr, inward * faceDepth);
    if (rimWidth > 0)
        BuildStrip((ground ? rimMesh : caveRimMesh).get(), vertices,
                   ground ? &groundRimList : &caveRimList, inward * rimWidth);
}

void PathCreator::CreateBaseVertices(Vec2 start, Vec2 end) {
    SampleSegment(start, end, -kCapDepth, positionList, groundColliderList, groundColorList,
                  groundRimList);
    if (!ifPathLoopReady) {
        const int32_t count = static_cast<int32_t>(positionList.size());
        const int32_t c = count - 1;
        for (int32_t i = count - pointsPerSet - 2; i <= count - 3; ++i) {
            trianglesList.push_back(i);
            trianglesList.push_back(i + 1);
            trianglesList.push_back(c);
        }
    }
    ApplyMesh(*mesh, positionList, trianglesList, groundColorList, edgeCollider.Get(),
              groundColliderList);
    BuildStrips(true);
}

void PathCreator::CreateCaveVertices(Vec2 start, Vec2 end) {
    SampleSegment(start, end, kCapDepth, cavePositionList, caveColliderlist, caveColorList,
                  caveRimList);
    if (!ifPathLoopReady) {
        const int32_t count = static_cast<int32_t>(cavePositionList.size());
        const int32_t c = count - 1;
        for (int32_t i = count - pointsPerSet - 2; i <= count - 3; ++i) {
            // The mirror of the ground's winding.
            caveTrianglesList.push_back(i);
            caveTrianglesList.push_back(c);
            caveTrianglesList.push_back(i + 1);
        }
    }
    ApplyMesh(*caveMesh, cavePositionList, caveTrianglesList, caveColorList, caveCollider.Get(),
              caveColliderlist);
    BuildStrips(false);
}

void PathCreator::RemoveStartingVertices() {
    // The leading cap, the oldest segment's samples and its end point; that segment's cap
    // becomes the new leading cap. Front erases of short vectors: no allocation.
    auto dropFront = [](auto& list, size_t count) {
        list.erase(list.begin(),
                   list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size())));
    };
    const size_t vertices = static_cast<size_t>(pointsPerSet) + 1;
    const size_t samples = static_cast<size_t>(std::max(pointsPerSet - 1, 0));
    dropFront(positionList, vertices);
    dropFront(cavePositionList, vertices);
    dropFront(groundColorList, vertices);
    dropFront(caveColorList, vertices);
    dropFront(groundRimList, vertices);
    dropFront(caveRimList, vertices);
    dropFront(groundColliderList, samples);
    dropFront(caveColliderlist, samples);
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

void PathCreator::WriteReport() const {
    // Updated only when a count changes; the keys are short enough to stay unallocated.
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
