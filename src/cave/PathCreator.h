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
#include "CaveWall.h"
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
    CaveLook look;
    // A change of cave type turns the rim's colour over this many segments, not at a join.
    int32_t typeBlendSegments = 4;
    // When no game controller runs (tools, tests): the object treated as the rocket.
    Ref<SceneObject> rocketStandIn;

    // --- Geometry state ---
    CaveType caveType = CaveType::none;
    bool ifPathLoopReady = false;
    // The two walls; the names below are the lists and parts of each.
    CaveWall ground{-1.f}, ceiling{1.f};
    Ref<SceneObject>& pathShape = ground.shape;
    Ref<SceneObject>& caveShape = ceiling.shape;
    std::shared_ptr<Mesh>& mesh = ground.mesh;
    std::shared_ptr<Mesh>& caveMesh = ceiling.mesh;
    Ref<EdgeCollider2D>& edgeCollider = ground.collider;
    Ref<EdgeCollider2D>& caveCollider = ceiling.collider;
    ShiftList<Vec3>& positionList = ground.positions;
    ShiftList<Vec3>& cavePositionList = ceiling.positions;
    std::vector<int32_t>& trianglesList = ground.triangles;
    std::vector<int32_t>& caveTrianglesList = ceiling.triangles;
    ShiftList<Vec2>& groundColliderList = ground.colliderPoints;
    ShiftList<Vec2>& caveColliderlist = ceiling.colliderPoints;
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
    // Both walls' lists to their meshes and colliders, once per built or recycled batch. A
    // recycle's meshes follow kMeshDelayFrames later (the segments they change are out of
    // view), so that its work is spread over three frames.
    void PublishWalls();
    void PublishWallMeshes();
    // How narrow the rim's colour is at the far end of the cave (0 to 1), and at the start
    // of the segment being built.
    float narrowness_ = 0, narrowFrom_ = 0;
    void WriteReport() const;
    void WritePlaced(const char* key, int64_t count) const;  // one count of WriteReport's
    void StopMeteorRoutines();

    bool ifDuplicate_ = false;
    int meshesDueIn_ = 0;            // frames until a recycle's meshes are sent (0: none waiting)
    std::vector<Vec2> ringOffsets_;  // the aura ring, made once
    std::vector<class ObjectPooler*> poolerScratch_;
    struct MeteorRun {
        uint64_t ticket;
        RoutineHandle handle;
    };
    std::vector<MeteorRun> meteorRoutines_;
    uint64_t nextMeteorTicket_ = 1;
};

}  // namespace vm
