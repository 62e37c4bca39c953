#pragma once
// An enemy's health and its death. Health grows with the faction level:
// floor((L x 0.15 + 1) x standartHealth), in single precision. At death, in
// this order: the AIs stop, the death effects and sound play, the health bar
// and musicobj go, the level or farm driver counts the kill (which may win the
// mission or bring the next group), the kill pays 20 coins and one pass point
// (while that stays below the pass total), the profile is saved, and the body
// is removed 0.2 s of game time later.

#include <memory>
#include <vector>

#include "combat/Damageable.h"
#include "engine/Component.h"
#include "engine/audio/AudioClip.h"

namespace engine {
class AudioSource;
class GameObject;
class ParticleSystem;
class Slider;
}  // namespace engine
class EnemyAI;
class EnemyShooterAI;

class EnemyAIHealth : public engine::Component, public IEnemyDamage {
 public:
  static constexpr int kKillCoins = 20;
  static constexpr float kBodySeconds = 0.2f;

  engine::Ref<EnemyAI> enemyAI;
  engine::Ref<EnemyShooterAI> enemyShooterAI;
  int standartHealth = 1000;
  float maxHealth = 0;
  float currentHealth = 0;
  bool isDead = false;
  engine::Ref<engine::Slider> healthSlider;
  engine::Ref<engine::ParticleSystem> DamageReceiverEffect;
  engine::Ref<engine::ParticleSystem> DieEffect;
  std::vector<std::shared_ptr<engine::AudioClip>> kickSound;
  std::shared_ptr<engine::AudioClip> dieSound;
  engine::Ref<engine::AudioSource> audioSource;
  bool isFarm = false;  // set by the farm driver: the kill reports to it
  engine::Ref<engine::GameObject> musicobj;

  int CalculateEnemyHealth(int level) const;

  // IEnemyDamage
  float GetCurrentHealth() const override { return currentHealth; }
  void TakeDamage(float damage) override;

  void Heal(float healAmount);
  void Respawn();
  void UpdateUI();
  // Removes the enemy's object (the delayed call "DestroyBody").
  void DestroyBody();

  void Start() override;

 private:
  void Die();
  void ReportKill();
};
