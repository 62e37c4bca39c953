/*
 * Delivers an enemy shot's damage to the character it touches, then removes the bullet's object.
 */
#include "combat/BulletScript.h"

#include "combat/PlayerHealthController.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"

void BulletScript::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("Player")) return;
  if (auto* health = other.gameObject()->GetComponent<PlayerHealthController>()) {
    health->TakeDamage(damage);
  } else {
    engine::Log::Warning(">>> Enemy bullet hit '" + other.name() + "', tagged Player but without PlayerHealthController");
  }
  // Reached with or without a health component, so the bullet is spent on a Player collider either
  // way.
  engine::Destroy(gameObject());
}

ENGINE_COMPONENT(BulletScript) { FIELD(damage); }
