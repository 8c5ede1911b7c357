/*
 * The animator flag only picks the direction in which one opacity value moves; the sprite's alpha
 * and visibility follow from it, so a flag flipped mid-fade reverses from the current level.
 */
#include "run/SurroundShieldLook.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/render/Renderers.h"

namespace vm {

void SurroundShieldLook::Awake() {
    hash_ = Animator::StringToHash("SurroundShield");
}

void SurroundShieldLook::Update() {
    const float dt = Time::deltaTime;
    time_ += dt;
    const bool on = animator && animator->GetBool(hash_);
    // Linear and clamped: a dt of 0.02 adds 0.1.
    if (on)
        alpha_ = std::fmin(1.f, alpha_ + dt / kFadeIn);
    else
        alpha_ = std::fmax(0.f, alpha_ - dt / kFadeOut);
    if (auto* b = bubble.Get()) {
        // While ending, the bubble flickers faster as it fades.
        float flicker = 1.f;
        if (!on && alpha_ > 0.f) flicker = 0.6f + 0.4f * std::cos(time_ * (30.f - 20.f * alpha_));
        b->color.a = maxAlpha * alpha_ * flicker;
        b->SetEnabled(alpha_ > 0.f);
    }
}

}  // namespace vm
