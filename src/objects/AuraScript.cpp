/*
 * Forwards trigger entries to the rocket's PlayerMovement, retrying the lookup while the reference
 * is empty and dropping the entry if none is found.
 */
#include "AuraScript.h"

#include "ZoneRelay.h"

namespace vm {

void AuraScript::Awake() {
    player_ = FindPlayerMovement(gameObject());
}

void AuraScript::OnTriggerEnter(Collider2D& other) {
    if (!player_) player_ = FindPlayerMovement(gameObject());
    if (auto* pm = player_.Get()) pm->AuraTrigger(other);
}

}  // namespace vm
