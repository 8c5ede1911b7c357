#pragma once
// The difficulty controller: segment count, object density, which kind of object comes
// next and which cave type comes next. A row of the table stays in force until as many
// objects as its weights sum to have been handed out; the last row then stays for good.
#include <cstdint>

#include "CaveType.h"
#include "PathProgressionParameters.h"
#include "RandomSelection.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class PathProgression : public Component {
  public:
    enum class ObjectType : int32_t { asteroid = 0, shield = 1, missileBase = 2, meteor = 3 };

    static inline Ref<PathProgression> Instance;

    // Editor data.
    PathProgressionParameters parameters;

    // State of the current run.
    int32_t segmentCounter = 0;
    int32_t objectCounter = 0;
    int32_t pathCounter = 0;
    int32_t currentParametersIndex = 0;
    RandomSelection<ObjectType> randomObjectTypes;
    RandomSelection<CaveType> randomCaveType;

    // Start of a run: row 0 and fresh cycles.
    void Initialize();
    const PathProgressionParameters::LevelObjectType& GetLevelParameters() const;
    void SetRandomObjects(const PathProgressionParameters::LevelObjectType& objectType);
    void SetRandomCaveType(const PathProgressionParameters::LevelCaveType& caveType);
    void IncrementSegmentCounter() { ++segmentCounter; }
    int32_t GetSegmentCount() const { return segmentCounter; }
    ObjectType GetRandomObject();
    CaveType GetRandomCaveType();
    float GetObjectDensity() const { return GetLevelParameters().density; }
    // 0 or 1: how many objects the segment just built receives.
    int32_t GetObjectNumbers(CaveType caveType) const;

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace vm
