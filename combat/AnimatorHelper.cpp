/*
 * Passes animation events on to the character and the radial power; events whose target is not set
 * are ignored.
 */
#include "combat/AnimatorHelper.h"

#include "combat/PlayerController.h"
#include "engine/Reflection.h"

void AnimatorHelper::Start() {
  // A radial power found on this object replaces the assigned one; if none is found, the assigned
  // reference stays.
  if (auto own = InterfaceRef<IRadialPower>::FindOn(gameObject())) radialSuperPower = own;
}

void AnimatorHelper::Attack() {
  if (playerController) playerController->Attack();
}

void AnimatorHelper::Shoot() {
  if (playerController) playerController->ShootBullets();
}

void AnimatorHelper::RadialPowerAttackStart() {
  // The start of the radial move also counts as an ordinary attack; its end only switches the
  // power off.
  if (playerController) playerController->Attack();
  if (radialSuperPower) radialSuperPower->ToggleRadialPower(true);
}

void AnimatorHelper::RadialPowerAttackEnd() {
  if (radialSuperPower) radialSuperPower->ToggleRadialPower(false);
}

ENGINE_COMPONENT(AnimatorHelper) {
  FIELD(playerController);
  FIELD(radialSuperPower);
  METHOD(Attack);
  METHOD(Shoot);
  METHOD(RadialPowerAttackStart);
  METHOD(RadialPowerAttackEnd);
}
