/*
 * Reports colliders tagged Player to PathCreator; other colliders are ignored, and without a
 * PathCreator nothing happens.
 */
#include "MissileBaseScript.h"

#include "cave/PathCreator.h"
#include "platform/physics/Collider2D.h"

namespace vm {

void MissileBaseScript::OnTriggerEnter(Collider2D& other) {
    if (other.tag() != "Player") return;
    if (auto* path = PathCreator::Instance.Get()) path->OnPlayerEnterMissileZone();
}

}  // namespace vm
