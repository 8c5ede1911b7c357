#pragma once
// The cave builder. Geometry (PathCreator.cpp): a chain of segments along x, each a cubic
// Bezier curve for the ground and one for the ceiling, turned into two filled meshes and
// two edge colliders; the oldest segment is recycled to the far end once the rocket is
// more than 100 units past it. Placement (PathCreatorObjects.cpp): aura rings, one hazard
// or pickup per segment at most, missile launches, meteor drops, and the clearing of what
// falls behind, all from a pool made once at creation.
#include <cstdint>
#include <memory>
#include <vector>

#include "CaveType.h"
#include "ObjectPool.h"
#include "PathPrefabCollection.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"

namespace vm {

class Mesh;
class EdgeCollider2D;

class PathCreator : public Component {
  public:
    static inline Ref<PathCreator> Instance;

    // --- Settings (editor data) ---
    PathPrefabCollection pathPrefabCollection;
    int32_t resolution = 8;           // curve samples per segment, at least 1
    float heightVariation = 0.5f;     // jitter of every curve sample, world units
    float sensitivity = 30.f;         // midline smoothing time in physics steps
    Vec3 noneHeightRange{38, 52, 4};  // x lowest, y highest, z largest change per segment
    Vec3 normalHeightRange{28, 40, 3};
    Vec3 narrowHeightRange{17, 24, 2};
    Ref<SceneObject> objectParent;
    Ref<SceneObject> poolHolder;
    Ref<SceneObject> indicatorLayer;
    // The look. The rock body is dark, coloured per vertex from a dim edge to deepColor
    // inside. Two strips follow the edge, each drawn by a child of the ground and ceiling
    // templates with a MeshRenderer: "Face" lights the rock in edgeColor (in slow bands
    // along the cave) fading out over faceDepth units, "Rim" glows in rimColor over
    // rimWidth units just inside the edge, warmer in narrow caves.
    Color edgeColor{0.20f, 0.24f, 0.36f, 1};
    Color deepColor{0.02f, 0.02f, 0.05f, 1};
    Color rimColor{0.55f, 0.80f, 1.00f, 0.9f};
    Color narrowRimColor{1.00f, 0.45f, 0.30f, 0.9f};
    float rimWidth = 1.2f;
    float faceDepth = 9.f;
    float faceAlpha = 0.9f;
    // When no game controller runs (tools, tests): the object treated as the rocket.
    Ref<SceneObject> rocketStandIn;

    // --- Geometry state ---
    CaveType caveType = CaveType::none;
    bool ifPathLoopReady = false;
    Ref<SceneObject> pathShape, caveShape;
    std::shared_ptr<Mesh> mesh, caveMesh;
    std::shared_ptr<Mesh> rimMesh, caveRimMesh;    // the glowing edge strips
    std::shared_ptr<Mesh> faceMesh, caveFaceMesh;  // the lit rock faces
    Ref<EdgeCollider2D> edgeCollider, caveCollider;
    std::vector<Vec3> positionList, cavePositionList;
    std::vector<int32_t> trianglesList, caveTrianglesList;
    std::vector<Vec2> groundColliderList, caveColliderlist;
    // Parallel to the vertex lists: the rock's colour, and the glow of the rim strip.
    std::vector<Color> groundColorList, caveColorList;
    std::vector<Color> groundRimList, caveRimList;
    int32_t pointsPerSet = 0;
    int32_t maxPoints = 0;
    Vec2 prevPathPointLocation, curPathPointLocation;
    float prevCaveHeight = 50, curCaveHeight = 50;
    std::vector<Vec3> pathPointCollection;  // (x, ground y, ceiling y), oldest first
    float prevHeight = 0;
    float currentVelocity = 0;

    // --- Placement state ---
    std::unique_ptr<ObjectPool> objectPool;
    std::vector<Ref<SceneObject>> objectCollection;
    std::vector<Ref<SceneObject>> missileObjects;
    Event<> OnPlayerEnterNarrowCave;

    // --- Geometry ---
    void ResetPath();
    void PathBuilder();
    void AddingBasePoints();
    void SetCaveHeight();
    void CreatePath();
    void CreateBaseVertices(Vec2 start, Vec2 end);
    void CreateCaveVertices(Vec2 start, Vec2 end);
    static Vec2 EvaluateBezierCubic(Vec2 start, Vec2 rightTangent, Vec2 leftTangent, Vec2 end,
                                    float time);
    void RemoveStartingVertices();
    void PathTreadmill();
    // One step of the midline smoothing per call (dt = the current step's delta).
    float GetCaveHeight();
    Vec3 GetRevivalPosition() const;

    // --- Placement ---
    void AddingAura();
    void AddingObjects();
    void AddingAsteroid();
    void AddingShield();
    void AddingMissileBase();
    void AddingMissileDisabler();
    void SettingFloatingObjects(SceneObject& object, float size, bool ifRotate);
    void OnPlayerEnterMissileZone();
    Routine MeteorGenerate();
    void DisableMissiles();
    void RecycleObject(SceneObject* object);
    void ClearObjects(std::vector<Ref<SceneObject>>& list);
    Routine ClearObjectsAfterInterval();
    void PlayerBeingRevived();

    // The rocket, or null (after its death, before a new run).
    SceneObject* Player() const;

    // Counts for the run report.
    int64_t segmentsBuilt = 0;
    int64_t missilesLaunched = 0;
    struct Placed {
        int64_t auraRing = 0, asteroid = 0, shield = 0, missileBase = 0, meteorDrop = 0,
                missileDisabler = 0;
    } placed;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void InitializePathVariables();
    void IntializePath();
    void AddInitialVertexToMesh();
    void SetupObjectPool();
    void SampleSegment(Vec2 start, Vec2 end, float capOffset, std::vector<Vec3>& vertices,
                       std::vector<Vec2>& colliderPoints, std::vector<Color>& colors,
                       std::vector<Color>& rims);
    void ApplyMesh(Mesh& m, const std::vector<Vec3>& vertices,
                   const std::vector<int32_t>& triangles, const std::vector<Color>& colors,
                   EdgeCollider2D* collider, const std::vector<Vec2>& colliderPoints);
    // A strip along the edge vertices (caps skipped), `offset` units deep (negative:
    // downwards), fading to transparent inside. Edge colours come from `perVertex` or, when
    // it is null, from the face colour at each vertex's x.
    void BuildStrip(Mesh* strip, const std::vector<Vec3>& vertices,
                    const std::vector<Color>* perVertex, float offset);
    void BuildStrips(bool ground);
    Color EdgeColorAt(float x) const;
    void WriteReport() const;
    void StopMeteorRoutines();

    bool ifDuplicate_ = false;
    std::vector<Vec2> ringOffsets_;  // the aura ring, made once
    std::vector<class ObjectPooler*> poolerScratch_;
    std::vector<Vec3> rimVertices_;
    std::vector<Color> rimColors_;
    std::vector<int32_t> rimTriangles_;
    struct MeteorRun {
        uint64_t ticket;
        RoutineHandle handle;
    };
    std::vector<MeteorRun> meteorRoutines_;
    uint64_t nextMeteorTicket_ = 1;
};

}  // namespace vm
