/*
 * Routes trigger events by tag: an entering aura is told to fly to this object, and an obstacle's
 * exit is reported to the rocket's PlayerMovement.
 */
#include "AuraCollector.h"

#include "AuraMovement.h"
#include "ZoneRelay.h"
#include "platform/physics/Collider2D.h"

namespace vm {

void AuraCollector::Awake() {
    player_ = FindPlayerMovement(gameObject());
}

PlayerMovement* AuraCollector::Player() {
    if (!player_) player_ = FindPlayerMovement(gameObject());
    return player_.Get();
}

void AuraCollector::OnTriggerEnter(Collider2D& other) {
    if (other.tag() != "Aura") return;
    auto* aura = other.gameObject().GetComponent<AuraMovement>();
    PlayerMovement* pm = Player();
    // The speed is taken once, at entry: with the rocket at 10 the aura gets 12, and later changes
    // of the rocket's speed don't reach it.
    if (aura && pm) aura->SetMoveTowards(&gameObject(), kSpeedFactor * pm->data.speed);
}

void AuraCollector::OnTriggerExit(Collider2D& other) {
    if (other.tag() != "Obstacle") return;
    if (auto* pm = Player()) pm->AuraTriggerExit();
}

}  // namespace vm
