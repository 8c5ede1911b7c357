#pragma once
// The menus' own procedural art: white shapes (one byte of coverage a pixel) tinted by the
// images that show them, drawn once when first needed or ahead on a background thread. Rounded panels and pills come with a nine-slice border, so they
// keep round corners at any size; icons are square.
//
// Panels: "panel" (rounded box), "panelLine" (its outline), "pill" (fully round ends),
// "pillLine", "circle", "ring", "dot".
// Icons: "play", "gear", "rocket", "career", "cart", "services", "back", "home", "replay",
// "share", "video", "aura", "music", "sound", "invert", "privacy", "reset", "info",
// "close", "trophy", "medal", "signout", "star", "hand", "arrowUp", "arrowDown", "phone",
// "heart".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/ui/UI.h"

namespace vm::MenuArt {

// The sprite by name; an empty sprite (drawn white) for an unknown name.
Sprite Get(std::string_view name);
bool Has(std::string_view name);
// The nine-slice border of a panel sprite in texture pixels (zero for icons).
Image::Border BorderOf(std::string_view name);

// Every sprite name, and a sprite's alpha (row by row, y up) as baked, or with every
// sample taken; the two must agree (for tests).
std::vector<std::string> Names();
std::vector<uint8_t> AlphaOf(std::string_view name, bool everySample = false);

}  // namespace vm::MenuArt
