#pragma once
// Icons of the hangar that the menus' art lacks, drawn by code when first needed and shared:
// "chevronLeft", "chevronRight", "lock", "speed" and "agility" (the default).
#include <string_view>

#include "platform/render/Texture.h"

namespace vm::HangarArt {

// The whole texture as a sprite; white shapes, tinted by the image colour.
Sprite Get(std::string_view name);

}  // namespace vm::HangarArt
