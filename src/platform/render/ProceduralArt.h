#pragma once
// Textures drawn by code at start-up, so the game needs no image files. Each is made once
// and shared. Names: "white", "softCircle", "glow", "ring", "roundedRect", "rocket",
// "rock", "missile", "missileBase", "missileDisabler", "beam", "arrow", "spark", "flame",
// "cloud", "mountain", "bubble", "shieldIcon", "ridge", "crags", "spires", "stars"
// (repeating), "bolt", "streak", "flare", "haze".
#include <memory>
#include <string_view>

#include "Texture.h"

namespace vm {

class Mesh;

class ProceduralArt {
  public:
    static std::shared_ptr<Texture> Get(std::string_view name);
    // A sprite of the whole texture, `worldHeight` units tall (width follows its aspect).
    static Sprite MakeSprite(std::string_view name, float worldHeight = 1.f);
    // An untextured outline for SpriteRenderer::shape, in 0..1 units: "ridge", "crags",
    // "spires" (the silhouettes), "haze" (a band fading upwards), "glow" (a soft disc),
    // "skyband" (a quad, for the sky's gradient).
    // Null for an unknown name.
    static std::shared_ptr<Mesh> Shape(std::string_view name);
    static void Clear();  // drops the cache (tests, GL context teardown)
};

}  // namespace vm
