#pragma once
// The statistics of one run. Plain data: the run developer's report reads it as it is.
#include <cstdint>

namespace vm {

struct PerGameData {
    int32_t finalScore = 0;         // distance plus secondary score; set by UpdateFinalScore
    int32_t distanceTravelled = 0;  // the rocket's x, truncated toward zero (metres)
    int32_t missilesDodged = 0;     // missiles that exploded on anything
    int32_t auraCollected = 0;      // auras picked up in this run
    int32_t rockSmashed = 0;        // obstacles smashed by the shield
    int32_t nearDeath = 0;          // near-death passes, minus one per crash into an obstacle
};

}  // namespace vm
