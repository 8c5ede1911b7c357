#pragma once
// Textures drawn by code at start-up, so the game needs no image files. Each is made once
// and shared. Names: "white", "softCircle", "glow", "ring", "roundedRect", "rocket",
// "rock", "missile", "arrow", "spark", "cloud", "mountain", "bubble", "ridge", "crags",
// "spires", "stars" (repeating), "bolt", "streak", "flare", "haze".
#include <memory>
#include <string_view>

#include "Texture.h"

namespace vm {

class ProceduralArt {
  public:
    static std::shared_ptr<Texture> Get(std::string_view name);
    // A sprite of the whole texture, `worldHeight` units tall (width follows its aspect).
    static Sprite MakeSprite(std::string_view name, float worldHeight = 1.f);
    static void Clear();  // drops the cache (tests, GL context teardown)
};

}  // namespace vm
