/*
 * Deals out the random choices of the cave builder: the next object, the next cave type, and
 * whether a segment gets an object at all. Initialize has to run before the first draw, as it
 * fills both sequences. Each draw counts its sequence down, and at zero a new one is made; the
 * object sequence then also moves on to the next table row, staying on the last.
 */
#include "PathProgression.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "scoring/ScoreController.h"

namespace vm {

namespace {
int32_t DistanceTravelled() {
    if (auto* s = ScoreController::Instance.Get()) return s->ReturnDistanceTravelled();
    return 0;
}
}  // namespace

void PathProgression::Awake() {
    // The first instance wins: a later one destroys its own object and leaves Instance alone.
    if (Instance && Instance.Get() != this) {
        scene().Destroy(&gameObject());
        return;
    }
    Instance = this;
}

void PathProgression::OnDestroy() {
    // Only the registered instance clears the pointer, so the end of a duplicate does not
    // unregister the live one.
    if (Instance.Get() == this) Instance.Reset();
}

void PathProgression::Initialize() {
    segmentCounter = 0;
    objectCounter = 0;
    pathCounter = 0;
    currentParametersIndex = 0;
    // Room for the longest row's sequence, so that moving to a later row does not allocate.
    size_t longest = 0;
    // A negative length would turn into a huge size in the cast, so it is raised to 0 first.
    for (const auto& row : parameters.parameters)
        longest = std::max(longest, static_cast<size_t>(std::max(row.GetLength(), 0)));
    randomObjectTypes.sequence.reserve(longest);
    SetRandomObjects(GetLevelParameters());
    SetRandomCaveType(parameters.caveType);
}

const PathProgressionParameters::LevelObjectType& PathProgression::GetLevelParameters() const {
    // An empty table is rejected when it is loaded; this row only keeps a bad one harmless.
    static const PathProgressionParameters::LevelObjectType kNothing{};
    if (parameters.parameters.empty()) return kNothing;
    return parameters.parameters[static_cast<size_t>(currentParametersIndex)];
}

void PathProgression::SetRandomObjects(const PathProgressionParameters::LevelObjectType& row) {
    objectCounter = row.GetLength();
    // A fresh selection each cycle; Clear keeps the storage, so no allocation mid-run.
    randomObjectTypes.Clear();
    randomObjectTypes.Add(ObjectType::asteroid, row.asteroid);
    randomObjectTypes.Add(ObjectType::meteor, row.meteor);
    randomObjectTypes.Add(ObjectType::missileBase, row.missile);
    randomObjectTypes.Add(ObjectType::shield, row.shield);
    randomObjectTypes.GenerateSequence();
}

void PathProgression::SetRandomCaveType(const PathProgressionParameters::LevelCaveType& weights) {
    pathCounter = weights.GetLength();
    randomCaveType.Clear();
    randomCaveType.Add(CaveType::none, weights.none);
    randomCaveType.Add(CaveType::normal, weights.normal);
    randomCaveType.Add(CaveType::narrow, weights.narrow);
    randomCaveType.GenerateSequence();
}

PathProgression::ObjectType PathProgression::GetRandomObject() {
    // Drawn before the refill below: with a row length of 6, the sixth call still returns a value
    // of the old row and the seventh is the first from the new one.
    const ObjectType v = randomObjectTypes.GetRandomValue();
    objectCounter -= 1;
    if (objectCounter == 0) {
        // A fixed buffer: this runs inside a frame and must not allocate.
        char line[48];
        std::snprintf(line, sizeof line, "updated at : %d", static_cast<int>(DistanceTravelled()));
        Log::Debug(line);
        // With 3 rows the index goes 0, 1, 2 and stays at 2. The signed cast matters for an empty
        // table: the limit becomes -1 and the index stays 0, where an unsigned size would wrap
        // round.
        if (currentParametersIndex < static_cast<int32_t>(parameters.parameters.size()) - 1)
            currentParametersIndex += 1;
        SetRandomObjects(GetLevelParameters());
    }
    return v;
}

CaveType PathProgression::GetRandomCaveType() {
    const CaveType v = randomCaveType.GetRandomValue();
    pathCounter -= 1;
    // Unlike the objects, cave types have no rows: each cycle uses the same weights again.
    if (pathCounter == 0) SetRandomCaveType(parameters.caveType);
    return v;
}

// At a density of 0.6, an open segment gets an object about 60% of the time and a normal one about
// 30%.
int32_t PathProgression::GetObjectNumbers(CaveType caveType) const {
    switch (caveType) {
        case CaveType::narrow:
            return 0;
        case CaveType::normal:
            return Random::Value() < GetObjectDensity() * 0.5f ? 1 : 0;
        case CaveType::none:
        default:
            return Random::Value() < GetObjectDensity() ? 1 : 0;
    }
}

}  // namespace vm
