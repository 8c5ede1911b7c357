#include "ObstacleMovementScript.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody2D.h"

namespace vm {

void ObstacleMovementScript::SetObstacleParameters(float) {
    rotationAroundZ = Random::Range(-45.f, 45.f);
    moveDirection.y = Random::Range(-10.f, 10.f);
    moveDirection.x = Random::Range(5.f, 20.f);
    moveDirection.z = 0;
    if (auto* body = GetComponent<Rigidbody2D>()) {
        // A reused asteroid keeps the velocity of its last flight (perhaps leftward after a
        // bounce); the push starts from rest so every placement drifts to the right.
        body->SetVelocity({0, 0});
        body->SetAngularVelocity(0);
        body->AddImpulse({moveDirection.x, moveDirection.y});
    }
}

void ObstacleMovementScript::Update() {
    Transform& t = transform();
    // The angles written last frame are the ones the rotation holds, unless something else
    // turned the rock since: only then are they read back from the rotation (which takes
    // three inverse trigonometric calls a frame for every asteroid otherwise).
    if (!(t.localRotation() == spunRotation_)) spunAngles_ = t.localEulerAngles();
    Vec3& e = spunAngles_;
    e.z += rotationAroundZ * Time::deltaTime;
    if (e.z < 0.f) e.z += 360.f;
    if (e.z >= 360.f) e.z -= 360.f;
    if (e.x == 0.f && e.y == 0.f)
        t.SetLocalRotationZ(e.z);
    else
        t.SetLocalEulerAngles(e);
    spunRotation_ = t.localRotation();
}

}  // namespace vm
