/*
 * Carries an enemy's health from its scaled maximum to the removal of its object. Start fills the
 * bar, TakeDamage drains it and enters Die at zero, and Die settles the kill through ReportKill
 * before paying the profile. The dead flag is kept here and copied into whichever AI is
 * referenced, so the copies must change together. Removal is a delayed call by name, which relies
 * on the registration at the end.
 */
#include "combat/CombatSounds.h"
#include "combat/EnemyAIHealth.h"

#include <cmath>

#include "campaign/AgentLevelSetter.h"
#include "campaign/FarmChipMode.h"
#include "campaign/VorlinLevelSetter.h"
#include "combat/EnemyAI.h"
#include "core/Gains.h"
#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Selectable.h"

// Level 4 with a base of 1000 gives 0.6, then 1.6, then 1600. Level 1 with a base of 333 gives
// about 382.95, floored to 382. Merging the steps or moving to double can shift the rounding, and
// near a whole number the floor turns that into a full point.
int EnemyAIHealth::CalculateEnemyHealth(int level) const {
  // Single precision, step by step, then floored.
  float scale = static_cast<float>(level) * 0.15f;
  scale = scale + 1.0f;
  float value = scale * static_cast<float>(standartHealth);
  return static_cast<int>(std::floor(value));
}

void EnemyAIHealth::Start() {
  int level = EnemyFactionLevel();
  // Level 0 is valid and gives the base health; a negative level keeps the maxHealth the component
  // already holds.
  if (level >= 0) maxHealth = static_cast<float>(CalculateEnemyHealth(level));
  currentHealth = maxHealth;
  if (engine::Slider* s = healthSlider.get()) {
    s->SetMaxValue(maxHealth);
    s->SetValue(currentHealth);
  }
}

void EnemyAIHealth::UpdateUI() {
  if (engine::Slider* s = healthSlider.get()) s->SetValue(currentHealth);
}

// The early return makes Die run once per life: a hit landing while the body lingers cannot count
// or pay the kill again.
void EnemyAIHealth::TakeDamage(float damage) {
  if (isDead) return;
  currentHealth -= damage;
  if (engine::ParticleSystem* fx = DamageReceiverEffect.get()) fx->Play();
  combat_sounds::PlayRandom(audioSource.get(), kickSound);
  engine::Log::Info(engine::Cat("Player took ", damage, " damage. Current health: ", currentHealth));
  UpdateUI();
  // Exactly 0 is death too. This stays last because Die destroys the bar that UpdateUI has just
  // written.
  if (currentHealth <= 0) Die();
}

void EnemyAIHealth::Heal(float healAmount) {
  if (isDead) return;
  float healed = currentHealth + healAmount;
  // Clamped to 0..maxHealth: 900 of 1000 healed by 300 ends at 1000, not 1200.
  currentHealth = healed < 0 ? 0 : (healed > maxHealth ? maxHealth : healed);
  UpdateUI();
  engine::Log::Info(engine::Cat("Player healed ", healAmount, ". Current health: ", currentHealth));
}

void EnemyAIHealth::Respawn() {
  isDead = false;
  if (EnemyAI* ai = enemyAI.get()) ai->isDead = false;
  if (EnemyShooterAI* ai = enemyShooterAI.get()) ai->isDead = false;
  currentHealth = maxHealth;
  UpdateUI();
  engine::Log::Info("Player respawned with full health.");
}

void EnemyAIHealth::Die() {
  // 1. The AIs stop.
  isDead = true;
  // Either reference may be empty; where both are set, the melee AI supplies the animator.
  EnemyAI* melee = enemyAI.get();
  EnemyShooterAI* shooter = enemyShooterAI.get();
  if (melee) melee->isDead = true;
  if (shooter) shooter->isDead = true;

  // 2. Effects, sound, the death animation.
  if (engine::ParticleSystem* fx = DieEffect.get()) fx->Play(true);
  combat_sounds::PlayOnce(audioSource.get(), dieSound);
  engine::Animator* anim = melee ? melee->animator.get() : (shooter ? shooter->animator.get() : nullptr);
  if (anim) anim->SetBool("death", true);

  // 3. The health bar and the enemy's music go.
  if (engine::Slider* s = healthSlider.get()) engine::Destroy(s->gameObject());
  if (engine::GameObject* music = musicobj.get()) engine::Destroy(music);

  // 4. The driver counts the kill (next wave, win, next farm group).
  ReportKill();

  // 5. and 6. The kill pay, saved at once.
  if (Player* p = Player::instance.get()) {
    // A reference, so the additions change the live profile that SaveAll then writes. The pass
    // check widens to 64 bits so its + 1 cannot overflow: with a total of 100, 98 becomes 99 and
    // 99 stays.
    PlayerData& pd = p->data.playerData;
    Gains::AddCapped(pd.cash, kKillCoins);
    // The track stops one short of the total.
    if (static_cast<long long>(pd.experienceCurrent) + 1 < pd.experienceTotal) Gains::AddCapped(pd.experienceCurrent, 1);
    p->SaveAll();
  } else {
    engine::Log::Error(">>> An enemy died without a profile: the kill pays nothing");
  }

  // 7. The body lingers a moment.
  engine::Log::Info("Player is dead.");
  // The string must match the method name registered below.
  Invoke("DestroyBody", kBodySeconds);
}

void EnemyAIHealth::ReportKill() {
  Player* p = Player::instance.get();
  int faction = p ? p->data.currentFraction : -1;
  // Without a profile the faction is -1, so no driver is told of the kill.
  if (faction != 0 && faction != 1) return;
  if (isFarm) {
    EnemyAI* melee = enemyAI.get();
    EnemyShooterAI* shooter = enemyShooterAI.get();
    int r = melee ? melee->reward : (shooter ? shooter->reward : 0);
    FarmChipModeBase* farm = faction == 0 ? static_cast<FarmChipModeBase*>(AgentFarmChipMode::Instance.get())
                                          : static_cast<FarmChipModeBase*>(VorlinFarmChipMode::Instance.get());
    if (!farm) {
      engine::Log::Error(">>> A farm enemy died, but this scene has no farm driver of the faction");
      return;
    }
    // The reward goes in and the count drops before UpdateUI, so the driver's refresh sees both
    // changes.
    Gains::AddCapped(farm->reward, r);
    farm->EnemiesAlive -= 1;
    farm->UpdateUI();
    return;
  }
  LevelSetterBase* level = faction == 0 ? static_cast<LevelSetterBase*>(AgentLevelSetter::Instance.get())
                                        : static_cast<LevelSetterBase*>(VorlinLevelSetter::Instance.get());
  if (!level) {
    engine::Log::Error(">>> An enemy died, but this scene has no level driver of the faction");
    return;
  }
  level->EnemiesAlive -= 1;
  level->UpdateUI();
}

void EnemyAIHealth::DestroyBody() { engine::Destroy(gameObject()); }

ENGINE_COMPONENT(EnemyAIHealth) {
  FIELD(enemyAI);
  FIELD(enemyShooterAI);
  FIELD(standartHealth);
  FIELD(maxHealth);
  FIELD(currentHealth);
  FIELD(isDead);
  FIELD(healthSlider);
  FIELD(DamageReceiverEffect);
  FIELD(DieEffect);
  FIELD(kickSound);
  FIELD(dieSound);
  FIELD(audioSource);
  FIELD(isFarm);
  FIELD(musicobj);
  METHOD(DestroyBody);
  METHOD(Respawn);
  METHOD(UpdateUI);
}
