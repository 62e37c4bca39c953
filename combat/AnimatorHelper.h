#pragma once
// Sits on a character's animated model and forwards the model's animation
// events to the character and to the radial power on the same object.

#include "combat/Damageable.h"
#include "combat/InterfaceRef.h"
#include "engine/Component.h"

class PlayerController;

class AnimatorHelper : public engine::Component {
 public:
  engine::Ref<PlayerController> playerController;
  InterfaceRef<IRadialPower> radialSuperPower;

  void Start() override;

  void Attack();
  void Shoot();
  void RadialPowerAttackStart();
  void RadialPowerAttackEnd();
};
