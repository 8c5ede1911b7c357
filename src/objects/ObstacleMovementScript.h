#pragma once
// A drifting asteroid: one random push to the right and a random spin each time the cave
// builder places it; the spin is written to the transform every frame.
#include "cave/ObjectPooler.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec.h"

namespace vm {

class ObstacleMovementScript : public ObjectPooler {
  public:
    float rotationAroundZ = 0;  // degrees per second
    Vec3 moveDirection;         // the push given at placement

    // The argument has no effect (kept for the caller's signature).
    void SetObstacleParameters(float unused = 0);

    void Update() override;

  private:
    // The rotation this script wrote last, and the angles it wrote it from.
    Quat spunRotation_{0, 0, 0, 0};
    Vec3 spunAngles_;
};

}  // namespace vm
