#pragma once
// The cave's lists are the engine's ShiftList (the edge collider keeps its chain in them too).
#include "platform/core/ShiftList.h"
