#pragma once
// The difficulty table: segment size, cave size, cave-type weights and the difficulty rows
// (easiest first). Editor data, loaded from assets/difficulty.json.
#include <cstdint>
#include <vector>

namespace vm {

struct PathProgressionParameters {
    // How many times each cave type occurs in one cycle of cave types.
    struct LevelCaveType {
        int32_t none = 0;
        int32_t normal = 0;
        int32_t narrow = 0;
        int32_t GetLength() const { return none + normal + narrow; }
    };

    // One difficulty row: the chance of an object per segment and the mix of one cycle.
    struct LevelObjectType {
        float density = 0;  // 0..1
        int32_t asteroid = 0;
        int32_t shield = 0;
        int32_t missile = 0;  // missile bases
        int32_t meteor = 0;   // meteor drops
        int32_t GetLength() const { return asteroid + shield + missile + meteor; }
    };

    float alongX = 10;  // segment length along x, world units
    float alongY = 3;   // largest ground step between path points outside narrow caves
    int32_t segmentPerScreen = 25;
    LevelCaveType caveType;
    std::vector<LevelObjectType> parameters;
};

}  // namespace vm
