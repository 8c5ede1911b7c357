/*
 * Advances the fill origin of the ring's image every frame and keeps only the fraction, so that
 * 1.05 becomes 0.05.
 */
#include "LoadingRing.h"

#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/ui/UI.h"

namespace vm {

void LoadingRing::Update() {
    if (auto* img = gameObject().GetComponent<Image>()) {
        const float turn = img->fillOrigin + kTurnsPerSecond * Time::unscaledDeltaTime;
        img->fillOrigin = turn - std::floor(turn);
    }
}

}  // namespace vm
