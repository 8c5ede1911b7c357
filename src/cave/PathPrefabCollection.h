#pragma once
// The templates of the cave builder: ground and ceiling, the pooled objects, and the
// transient ones (indicators, meteors). An empty template means "not available": its pool
// stays empty and nothing of that kind is placed.
#include <vector>

#include "platform/core/Template.h"

namespace vm {

struct PathPrefabCollection {
    Template pathPrefab;  // ground
    Template cavePrefab;  // ceiling
    Template auraPrefab;
    Template shieldPrefab;
    Template missileBasePrefab;
    Template missileDisablerPrefab;
    Template indicatorPrefab;
    std::vector<Template> asteroidPrefabs;
    std::vector<Template> missilePrefabs;
    std::vector<Template> meteorPrefabs;  // the first one makes every meteor
    // Kept for the editor's sake; no step of the game reads them.
    Template pathPointPrefab;
    std::vector<Template> minesPrefabs;
};

}  // namespace vm
