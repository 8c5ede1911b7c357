/*
 * Looks a layer name up in the kSortingLayers table.
 */
#include "SortingLayers.h"

namespace vm {

int SortingLayerIndex(std::string_view name) {
    // Must match the place of "Default" in kSortingLayers.
    constexpr int kDefault = 2;
    for (int i = 0; i < static_cast<int>(std::size(kSortingLayers)); ++i)
        if (kSortingLayers[i] == name) return i;
    return kDefault;
}

}  // namespace vm
