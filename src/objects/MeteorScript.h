#pragma once
// A meteor from the far end of the cave: flies straight left at 40 units per second,
// explodes on contact when on screen (vanishes quietly when off screen), and is gone after
// 10 s at most. Not pooled.
#include "platform/core/Component.h"
#include "platform/math/Vec.h"

namespace vm {

class MeteorScript : public Component {
  public:
    static constexpr float kSpeed = 40.f;
    static constexpr float kLifetime = 10.f;  // seconds

    Vec3 moveDirection;
    bool explosionFlag = false;

    void DestroyMeteor();

    void Start() override;
    void Update() override;
    void OnCollisionEnter(Collider2D& other) override;
};

}  // namespace vm
