#pragma once
// The explosion and pickup effect templates, in this order: the obstacle explosion, the
// player explosion, the missile explosion, the aura-collected effect and the mines
// explosion. Templates live in the scene context, which outlives every controller.
#include "platform/core/Template.h"

namespace vm {

struct ParticleEffectCollection {
    const Template* obstacleExplosion = nullptr;
    const Template* playerExplosion = nullptr;
    const Template* missileExplosion = nullptr;
    const Template* auraCollected = nullptr;
    const Template* minesExplosion = nullptr;
};

}  // namespace vm
