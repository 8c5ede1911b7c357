#pragma once
// A rocket template: the recipe of the rocket's object subtree plus what the hangar and
// the save store read without making one (its RocketData, picture and tint).
#include "RocketData.h"
#include "platform/core/Template.h"
#include "platform/math/Color.h"
#include "platform/render/Texture.h"

namespace vm {

struct RocketTemplate {
    Template tmpl;  // builds the rocket; its PlayerMovement::data equals `data`
    RocketData data;
    Sprite sprite;  // the sprite renderer's picture
    Color tint{1, 1, 1, 1};
};

}  // namespace vm
