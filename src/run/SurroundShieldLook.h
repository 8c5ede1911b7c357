#pragma once
// The shield bubble's look: reads the animator's "SurroundShield" flag, fades the bubble
// in quickly when it is raised and lets it flicker out while it ends.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vm {

class Animator;
class SpriteRenderer;

class SurroundShieldLook : public Component {
  public:
    static constexpr float kFadeIn = 0.2f;    // seconds to full
    static constexpr float kFadeOut = 2.25f;  // the ending, as long as the protection lasts
    Ref<Animator> animator;
    Ref<SpriteRenderer> bubble;
    float maxAlpha = 0.55f;

    float alpha() const { return alpha_; }
    void Awake() override;
    void Update() override;

  private:
    int hash_ = 0;
    float alpha_ = 0;
    float time_ = 0;
};

}  // namespace vm
