#pragma once
// Icons of the hangar and career screens, drawn by code once and shared: "chevronLeft",
// "chevronRight", "lock", "aura", "speed", "agility", "medal", and "panel" (a rounded box
// for nine-slice drawing with a corner of kPanelCorner texture pixels).
#include <string_view>

#include "platform/render/Texture.h"

namespace vm::HangarArt {

inline constexpr float kPanelCorner = 24;

// The whole texture as a sprite; white shapes, tinted by the image colour.
Sprite Get(std::string_view name);

}  // namespace vm::HangarArt
