/*
 * Drives enemies from their distance to the local character. Start scales damage by the faction
 * level; Update then picks attack, chase or stop, and an attack runs as a coroutine that spans
 * many frames. isAttacking ties the two together: it blocks a new chase or attack until the
 * coroutine has finished its cooldown. The subclasses supply the strike itself, a direct hit or a
 * volley of bullets.
 */
#include "combat/EnemyAI.h"

#include <cmath>

#include "combat/BulletScript.h"
#include "combat/PlayerController.h"
#include "combat/PlayerHealthController.h"
#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"

// A negative result tells callers to keep the template value, so 0 remains a real level that gives
// the unscaled standard strength.
int EnemyFactionLevel() {
  Player* p = Player::instance.get();
  if (!p) {
    engine::Log::Warning(">>> No profile: the enemy keeps its template strength");
    return -1;
  }
  switch (p->data.currentFraction) {
    case 0: return p->LastAvailableAgentMission();
    case 1: return p->LastAvailableVorlinMission();
    default: return -1;
  }
}

// With standartDamage 200, level 0 gives 200 and level 5 gives (0.5 + 1) x 200 = 300.
int EnemyAIBase::CalculateEnemyDamage(int level) const {
  // Single precision, step by step: the level as a float times 0.1f, plus 1,
  // times the standard damage, floored.
  float scale = static_cast<float>(level) * 0.1f;
  scale = scale + 1.0f;
  float value = scale * static_cast<float>(standartDamage);
  return static_cast<int>(std::floor(value));
}

void EnemyAIBase::Start() {
  navMeshAgent = GetComponent<engine::NavMeshAgent>();
  FindPlayer();
  int level = EnemyFactionLevel();
  // Computed once here, so a level gained later does not change an enemy that has already started.
  if (level >= 0) damage = static_cast<float>(CalculateEnemyDamage(level));
}

// Retried from Update until the character exists, since an enemy may start first. PlayerFound runs
// when the reference is taken, not on later calls that find it set.
bool EnemyAIBase::FindPlayer() {
  if (player) return true;
  PlayerController* local = PlayerController::Local.get();
  if (!local) {
    if (!warnedNoPlayer_) {
      engine::Log::Warning(">>> Enemy '" + name() + "': no own character to chase yet");
      warnedNoPlayer_ = true;
    }
    return false;
  }
  player = local->transform();
  PlayerFound(*local->gameObject());
  return true;
}

bool EnemyAIBase::Gone() const { return !IsAlive() || gameObject()->IsDestroyRequested(); }

float EnemyAIBase::DistanceToPlayer() const {
  engine::Transform* p = player.get();
  // Infinity fails both range tests, so without a character nobody is chased or struck.
  if (!p) return INFINITY;
  return engine::math::Distance(transform()->position(), p->position());
}

void EnemyAIBase::SetBool(const char* parameter, bool value) {
  if (engine::Animator* a = animator.get()) a->SetBool(parameter, value);
}

void EnemyAIBase::Update() {
  if (isDead || !Ready()) return;
  if (!FindPlayer()) return;
  float d = DistanceToPlayer();
  // Attack range is tested first because it normally lies inside the chase range. With the
  // defaults 2 and 10, a distance of 2 attacks, 6 chases and 11 stops.
  if (d <= attackRange) {
    AttackStep();
  } else if (d <= chaseRange) {
    ChaseStep();
  } else {
    StopStep();
  }
}

void EnemyAIBase::StopStep() {
  if (engine::NavMeshAgent* agent = navMeshAgent.get()) agent->isStopped = true;
  SetBool("runBool", false);
}

void EnemyAIBase::ChaseStep() {
  // Holds the enemy in place through the wind-up and cooldown, even if the character has moved out
  // of attack range.
  if (isAttacking) return;
  if (engine::NavMeshAgent* agent = navMeshAgent.get()) {
    agent->isStopped = false;
    // The destination is renewed on each chasing frame because the character moves. The pointer is
    // usable here because Update calls FindPlayer first.
    agent->SetDestination(player->position());
  }
  SetBool("runBool", true);
}

void EnemyAIBase::AttackStep() {
  StopStep();
  // Update comes here each frame while the character is in range; without this check the attack
  // coroutines would pile up.
  if (isAttacking) return;
  if (engine::NavMeshAgent* agent = navMeshAgent.get()) agent->isStopped = true;
  SetBool("attack0Bool", true);
  // Face the character at once (a turn by the factor 5, clamped to a full turn).
  engine::Vector3 toPlayer = player->position() - transform()->position();
  // Dropping the height difference keeps the enemy upright when the character stands higher or
  // lower.
  toPlayer.y = 0;
  // Directly above or below the character there is no horizontal direction to look along, so the
  // old rotation stays.
  if (engine::math::SqrMagnitude(toPlayer) > 1e-10f) {
    engine::Quaternion look = engine::math::LookRotation(toPlayer);
    transform()->SetRotation(engine::math::Slerp(transform()->rotation(), look, 5.0f));
  }
  StartCoroutine(AttackRoutine());
}

void EnemyAI::PlayerFound(engine::GameObject& playerObject) {
  playerHealth = playerObject.GetComponent<PlayerHealthController>();
  if (!playerHealth) engine::Log::Warning(">>> Enemy '" + name() + "': the own character has no PlayerHealthController");
}

engine::Routine EnemyAI::AttackRoutine() {
  isAttacking = true;
  co_await engine::WaitForSeconds(kWindUpSeconds);
  if (Gone()) co_return;
  SetBool("attack0Bool", false);
  // Measured again after the wind-up: a character who has left attackRange by then escapes the
  // hit, but the cooldown still follows.
  if (DistanceToPlayer() <= attackRange) {
    if (PlayerHealthController* health = playerHealth.get()) {
      health->TakeDamage(damage);
      engine::Log::Info(engine::Cat("Enemy attacked player for ", damage, " damage."));
    }
  }
  co_await engine::WaitForSeconds(attackCooldown);
  isAttacking = false;
}

engine::Routine EnemyShooterAI::AttackRoutine() {
  isAttacking = true;
  co_await engine::WaitForSeconds(kWindUpSeconds);
  if (Gone()) co_return;
  SetBool("attack0Bool", false);
  if (!bulletTemplate) {
    if (!warnedNoBullet_) {
      engine::Log::Error(">>> Enemy '" + name() + "' has no bullet template to fire");
      warnedNoBullet_ = true;
    }
  } else {
    // The volley goes out without a second distance check, along the direction of the shoot points
    // rather than towards the character. Empty points are skipped.
    for (auto& pointRef : shootPoints) {
      engine::Transform* point = pointRef.get();
      if (!point) continue;
      engine::GameObject* bullet = engine::Instantiate(bulletTemplate, point->position(), point->rotation());
      if (!bullet) continue;
      // The damage is copied into the bullet at launch, so a hit needs nothing more from the
      // shooter.
      if (auto* script = bullet->GetComponent<BulletScript>()) script->damage = damage;
      if (auto* body = bullet->GetComponent<engine::Rigidbody>()) body->velocity = point->forward() * bulletSpeed;
      // Limits bullets that hit nobody. At the default speed 10 and lifetime 1.5 s, one covers
      // about 15 units if nothing else changes its velocity.
      engine::Destroy(bullet, bulletLifetime);
    }
  }
  co_await engine::WaitForSeconds(attackCooldown);
  isAttacking = false;
}

ENGINE_COMPONENT(EnemyAIBase) {
  FIELD(player);
  FIELD(attackRange);
  FIELD(chaseRange);
  FIELD(attackCooldown);
  FIELD(standartDamage);
  FIELD(damage);
  FIELD(navMeshAgent);
  FIELD(animator);
  FIELD(isAttacking);
  FIELD(isDead);
  FIELD(reward);
}
ENGINE_COMPONENT(EnemyAI) {
  BASE(EnemyAIBase);
  FIELD(Name);
  FIELD(playerHealth);
  FIELD(isInit);
}
ENGINE_COMPONENT(EnemyShooterAI) {
  BASE(EnemyAIBase);
  FIELD(bulletTemplate);
  FIELD(shootPoints);
  FIELD(bulletSpeed);
  FIELD(bulletLifetime);
}
