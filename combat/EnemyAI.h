#pragma once
// The enemies of the level and farm scenes. Both kinds chase the own character
// on the navigation mesh inside chaseRange and attack inside attackRange: a
// 0.5 s wind-up, then the strike (EnemyAI, melee) or a volley of bullets from
// every shoot point (EnemyShooterAI), then attackCooldown seconds before the
// next attack or chase. The state is chosen anew every frame from the distance.
// Damage grows with the faction level: floor((L x 0.1 + 1) x standartDamage),
// in single precision.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Resources.h"
#include "engine/Routine.h"

namespace engine {
class Animator;
class NavMeshAgent;
class Transform;
}  // namespace engine
class PlayerHealthController;

// The faction level enemies scale with: the first mission not passed of the
// current faction's list; -1 for another faction (or no profile: logged).
int EnemyFactionLevel();

// What the two kinds share: ranges, damage, the chase and the attack steps.
class EnemyAIBase : public engine::Component {
 public:
  static constexpr float kWindUpSeconds = 0.5f;

  engine::Ref<engine::Transform> player;
  float attackRange = 2;
  float chaseRange = 10;
  float attackCooldown = 1.5f;
  int standartDamage = 200;
  float damage = 200;
  engine::Ref<engine::NavMeshAgent> navMeshAgent;
  engine::Ref<engine::Animator> animator;
  bool isAttacking = false;
  bool isDead = false;
  int reward = 0;  // farm coins this enemy is worth; set by the farm driver

  int CalculateEnemyDamage(int level) const;

  void Start() override;
  void Update() override;

 protected:
  // Extra gate of the per-frame step (the boss waits for its intro).
  virtual bool Ready() const { return true; }
  virtual void PlayerFound(engine::GameObject& playerObject) {}
  virtual engine::Routine AttackRoutine() = 0;
  // Takes the own character when it exists; logs once while it does not.
  bool FindPlayer();
  // The owner is destroyed or about to be: a late wind-up must not land.
  bool Gone() const;
  float DistanceToPlayer() const;
  void SetBool(const char* name, bool value);

 private:
  void StopStep();
  void ChaseStep();
  void AttackStep();
  bool warnedNoPlayer_ = false;
};

class EnemyAI : public EnemyAIBase {
 public:
  std::string Name;  // shown by the boss intro
  engine::Ref<PlayerHealthController> playerHealth;
  bool isInit = true;  // false: the boss waits for the end of its intro

 protected:
  bool Ready() const override { return isInit; }
  void PlayerFound(engine::GameObject& playerObject) override;
  engine::Routine AttackRoutine() override;
};

class EnemyShooterAI : public EnemyAIBase {
 public:
  engine::Prefab bulletTemplate;  // carries BulletScript, may carry a rigid body
  std::vector<engine::Ref<engine::Transform>> shootPoints;
  float bulletSpeed = 10;
  float bulletLifetime = 1.5f;

 protected:
  engine::Routine AttackRoutine() override;

 private:
  bool warnedNoBullet_ = false;
};
