#pragma once
// The character's area attack. While the model's animation holds the window
// open (its "RadialPowerAttackStart" and "RadialPowerAttackEnd" events, passed
// on by AnimatorHelper) it hits, every frame, every enemy collider within
// damageRadius of the marker object and inside a 45-degree cone around the
// marker's forward axis. The damage is per frame and per collider, not scaled
// by time.

#include "combat/Damageable.h"
#include "engine/Component.h"
#include "engine/physics/LayerMask.h"

namespace engine {
class GameObject;
}

class RadialSuperPower : public engine::Component, public IRadialPower {
 public:
  static constexpr float kConeDegrees = 45;

  // The area marker: shown while the window is open; its position and
  // forward axis define the area.
  engine::Ref<engine::GameObject> radialObject;
  float damageRadius = 10;
  float damage = 10;
  engine::LayerMask enemyLayer;
  bool isAbilityActive = false;

  // IRadialPower
  void ToggleRadialPower(bool active) override;

  void Update() override;

 private:
  bool warnedNoHealth_ = false;
};
