#pragma once
// Sorting layers, drawn in this order; within a layer by order in layer, then by creation.
#include <string_view>

namespace vm {

constexpr std::string_view kSortingLayers[] = {"BackGround", "Path", "Default", "Front"};
// The index of a layer by name; unknown names sort as "Default".
int SortingLayerIndex(std::string_view name);

}  // namespace vm
