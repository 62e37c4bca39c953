/*
 * Works in two steps: ToggleRadialPower opens or closes the window and shows or hides the marker,
 * and Update, while the window is open, gathers the colliders around the marker and damages those
 * in the cone. The flag isAbilityActive is what links the two.
 */
#include "combat/RadialSuperPower.h"

#include <vector>

#include "combat/EnemyAIHealth.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/physics/Physics.h"

ENGINE_COMPONENT(RadialSuperPower) {
  FIELD(radialObject);
  FIELD(damageRadius);
  FIELD(damage);
  FIELD(enemyLayer);
  FIELD(isAbilityActive);
}

void RadialSuperPower::ToggleRadialPower(bool active) {
  isAbilityActive = active;
  if (engine::GameObject* marker = radialObject.get()) marker->SetActive(active);
  engine::Log::Info(std::string("Super ability ") + (active ? "activated" : "deactivated"));
}

void RadialSuperPower::Update() {
  if (!isAbilityActive) return;
  engine::GameObject* marker = radialObject.get();
  // Without the marker there is neither a centre nor an axis, so an open window hits nothing.
  if (!marker) return;
  engine::Transform* area = marker->transform();
  const engine::Vector3 center = area->position();
  const engine::Vector3 axis = area->forward();

  // A hit may kill an enemy and start the next wave; hold handles, not pointers.
  std::vector<engine::Ref<engine::Collider>> found;
  for (engine::Collider* c : engine::Physics::OverlapSphere(center, damageRadius, enemyLayer)) found.emplace_back(c);

  for (const engine::Ref<engine::Collider>& ref : found) {
    engine::Collider* c = ref.get();
    // An earlier hit in this loop may have destroyed this collider.
    if (!c) continue;
    engine::GameObject* enemy = c->gameObject();
    engine::Vector3 direction = engine::math::Normalized(c->transform()->position() - center);
    // The limit is the angle from the axis to one side, so the cone is 90 degrees across: an enemy
    // 46 degrees off is skipped.
    if (engine::math::Angle(direction, axis) > kConeDegrees) continue;
    EnemyAIHealth* health = enemy->GetComponent<EnemyAIHealth>();
    if (!health) {
      // The same object can turn up every frame, so the flag keeps this to one warning.
      if (!warnedNoHealth_) {
        engine::Log::Warning(">>> RadialSuperPower: '" + enemy->name + "' is on the enemy layer but has no EnemyAIHealth");
        warnedNoHealth_ = true;
      }
      continue;
    }
    health->TakeDamage(damage);
    engine::Log::Info("Enemy in front of player: " + enemy->name);
  }
}
