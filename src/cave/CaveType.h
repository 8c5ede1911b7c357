#pragma once
// The kind of cave section being generated; it picks the cave-height rule.
#include <cstdint>

namespace vm {

enum class CaveType : int32_t { none = 0, normal = 1, narrow = 2 };

}  // namespace vm
