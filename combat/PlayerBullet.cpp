/*
 * Passes the bullet's damage to the enemy it touches and removes the bullet.
 * PlayerController::ShootBullets fills in the damage after spawning it.
 */
#include "combat/PlayerBullet.h"

#include "combat/Damageable.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"

void PlayerBullet::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("Enemy")) return;
  if (auto* health = other.gameObject()->GetComponent<IEnemyDamage>()) {
    health->TakeDamage(damage);
  } else {
    engine::Log::Warning(">>> Bullet hit '" + other.name() + "', tagged Enemy but without enemy health");
  }
  // The bullet is also used up when the enemy has no health component.
  engine::Destroy(gameObject());
}

ENGINE_COMPONENT(PlayerBullet) { FIELD(damage); }
