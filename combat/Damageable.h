#pragma once
// What the character's hits and shots, and its animation helper, need of
// components that other parts of the combat code provide: an enemy's health
// (EnemyAIHealth implements IEnemyDamage) and the radial power
// (RadialSuperPower implements IRadialPower). Components are found by these
// interfaces, so the character does not depend on how they are built.

class IEnemyDamage {
 public:
  virtual ~IEnemyDamage() = default;
  // The enemy's current health; the melee search skips enemies at 0 or below.
  virtual float GetCurrentHealth() const = 0;
  virtual void TakeDamage(float damage) = 0;
};

class IRadialPower {
 public:
  virtual ~IRadialPower() = default;
  virtual void ToggleRadialPower(bool active) = 0;
};
