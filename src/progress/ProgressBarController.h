#pragma once
// One stat bar of the hangar: a track ("Progress") filled up to the flown rocket's value
// ("Progress/Current"), a segment for the difference to the shown rocket
// ("Progress/Upgraded", placed where the current segment ends), the shown value ("Value")
// and the difference ("UpgradeValue").
#include <string_view>

#include "platform/core/Component.h"
#include "platform/math/Color.h"

namespace vm {

class ProgressBarController : public Component {
  public:
    // Editor-set: the difference's colour when the shown rocket is better, and worse.
    Color betterColor{0.11f, 0.75f, 0.13f, 1};
    Color worseColor{0.96f, 0.36f, 0.24f, 1};

    // Fills are fractions of the track's length and are not clamped.
    void UpdateProgress(std::string_view value, std::string_view uText, float currentFillPercentage,
                        float upgradeFillPercentage);
    static float CalculateDeltaSize(float objectSize, float fillPercentage) {
        return objectSize * fillPercentage;
    }
};

}  // namespace vm
