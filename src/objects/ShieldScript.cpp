/*
 * Passes each collider entering this zone to PlayerMovement::ShieldTrigger, repeating the lookup
 * from Awake while the reference is empty.
 */
#include "ShieldScript.h"

#include "ZoneRelay.h"

namespace vm {

void ShieldScript::Awake() {
    player_ = FindPlayerMovement(gameObject());
}

void ShieldScript::OnTriggerEnter(Collider2D& other) {
    if (!player_) player_ = FindPlayerMovement(gameObject());
    if (auto* pm = player_.Get()) pm->ShieldTrigger(other);
}

}  // namespace vm
