/*
 * Keeps the character's health and settles its death. Offline, Start takes the maximum from the
 * selected character and fills the bar; TakeDamage and Heal then change the value and pass it on
 * through UpdateUI. At zero, Die either starts the SecondLife routine, which ends in Respawn, or
 * reports the loss to the farm or level driver of the faction. The isDead flag is mirrored to
 * PlayerController, so both must change together.
 */
#include "combat/CombatSounds.h"
#include "combat/PlayerHealthController.h"

#include "campaign/AgentLevelSetter.h"
#include "campaign/FarmChipMode.h"
#include "campaign/VorlinLevelSetter.h"
#include "combat/BoosterRefreshHook.h"
#include "combat/HealthBarViews.h"
#include "combat/OnlineHooks.h"
#include "combat/PlayerController.h"
#include "combat/SelectedCharacter.h"
#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"

namespace {

// The bar the character's health shows on: the farm or the level view of the
// faction; null for another faction or when the scene has none.
HealthBarView* Bar(int faction, bool farm) {
  // The casts give both branches the common base type; the two view classes are otherwise
  // unrelated pointers.
  if (faction == 0) return farm ? static_cast<HealthBarView*>(AgentFarmChipView::Instance.get())
                                : static_cast<HealthBarView*>(AgentGameplayView::Instance.get());
  if (faction == 1) return farm ? static_cast<HealthBarView*>(VorlinFarmChipView::Instance.get())
                                : static_cast<HealthBarView*>(VorlinGameplayView::Instance.get());
  return nullptr;
}

int CurrentFaction() {
  Player* p = Player::instance.get();
  // Without a profile the result is -1, for which Bar finds no view and Die settles no loss.
  return p ? p->data.currentFraction : -1;
}

}  // namespace

void PlayerHealthController::Awake() {
  // Fills the back reference only when it is empty, so one that is already set is kept.
  if (PlayerController* pc = playerController.get(); pc && !pc->playerHealthController) pc->playerHealthController = this;
}

void PlayerHealthController::Start() {
  // In an online room the template's health values stay and the bar is not initialised here.
  if (OnlineRoomHooks::IsInOnlineRoom()) return;
  Player* profile = Player::instance.get();
  if (!profile) {
    engine::Log::Warning(">>> PlayerHealthController: no profile; the health keeps its template values");
    return;
  }
  int faction = profile->data.currentFraction;
  if (faction != 0 && faction != 1) return;
  // The level driver has already reported a fallback to the first character.
  if (const CharacterData* c = SelectedCharacter(profile->data, faction, false)) {
    maxHealth = c->Health;
  } else {
    engine::Log::Warning(">>> PlayerHealthController: no selected character; the template's maximum health stays");
  }
  // Starts at full health even when the maximum is the template's; the template's own current
  // value is replaced.
  currentHealth = maxHealth;
  if (HealthBarView* bar = Bar(faction, isFarm)) {
    bar->InitStats(maxHealth, maxHealth);
  } else {
    engine::Log::Warning(engine::Cat(">>> PlayerHealthController: no ", isFarm ? "farm" : "level",
                                     " health bar in this scene"));
  }
}

void PlayerHealthController::UpdateUI() {
  if (HealthBarView* bar = Bar(CurrentFaction(), isFarm)) bar->UpdateHealth(currentHealth);
}

void PlayerHealthController::TakeDamage(float damage) {
  // A shield stops the whole blow, including the sound and the bar update.
  if (isDead || shield) return;
  currentHealth -= damage;
  combat_sounds::PlayRandom(audioSource.get(), kickSound);
  engine::Log::Info(engine::Cat("Player took ", damage, " damage. Current health: ", currentHealth));
  // The bar shows the blow before the clamp: a killing blow reads negative.
  UpdateUI();
  // With 100 health, a blow of 130 shows -30 on the bar, then 0 is stored and Die runs. The isDead
  // test above keeps Die from running again for later blows.
  if (currentHealth <= 0) {
    currentHealth = 0;
    Die();
  }
}

void PlayerHealthController::Heal(float healAmount) {
  if (isDead) return;
  float healed = currentHealth + healAmount;
  // The result is held between 0 and maxHealth: 700 plus 600 with a maximum of 1000 gives 1000.
  currentHealth = healed < 0 ? 0 : (healed > maxHealth ? maxHealth : healed);
  UpdateUI();
  engine::Log::Info(engine::Cat("Player healed ", healAmount, ". Current health: ", currentHealth));
}

void PlayerHealthController::SetDeathFlag(bool dead) {
  PlayerController* pc = playerController.get();
  if (!pc) return;
  if (engine::Animator* a = pc->animator.get()) a->SetBool("death", dead);
}

void PlayerHealthController::Die() {
  isDead = true;
  // This copy of the flag is what stops the character's movement and attacks in
  // PlayerController::FixedUpdate.
  if (PlayerController* pc = playerController.get()) pc->isDead = true;
  combat_sounds::PlayOnce(audioSource.get(), dieSound);
  SetDeathFlag(true);

  if (secondlife) {
    // The second life is spent before the wait, so the next death is settled as a loss. The return
    // skips SetLoose for this one.
    secondlife = false;
    StartCoroutine(SecondLife());
    return;
  }

  int faction = CurrentFaction();
  if (faction == 0 || faction == 1) {
    // Stays null when the driver was found and told; otherwise it holds the name for the error
    // below.
    const char* missing = nullptr;
    if (isFarm) {
      if (faction == 0) {
        if (auto* d = AgentFarmChipMode::Instance.get()) d->SetLoose(); else missing = "AgentFarmChipMode";
      } else {
        if (auto* d = VorlinFarmChipMode::Instance.get()) d->SetLoose(); else missing = "VorlinFarmChipMode";
      }
    } else {
      if (faction == 0) {
        if (auto* d = AgentLevelSetter::Instance.get()) d->SetLoose(); else missing = "AgentLevelSetter";
      } else {
        if (auto* d = VorlinLevelSetter::Instance.get()) d->SetLoose(); else missing = "VorlinLevelSetter";
      }
    }
    if (missing) engine::Log::Error(engine::Cat(">>> The player died, but this scene has no ", missing, " to settle it"));
  }
  engine::Log::Info("Player is dead.");
}

engine::Routine PlayerHealthController::SecondLife() {
  // Waits in game time. Until Respawn runs, isDead stays set, so damage and healing are both
  // ignored.
  co_await engine::WaitForSeconds(kReviveSeconds);
  Respawn();
  if (!BoosterRefreshHook::Refresh()) engine::Log::Warning(">>> No booster view to refresh after the revival");
}

void PlayerHealthController::Respawn() {
  isDead = false;
  if (PlayerController* pc = playerController.get()) pc->isDead = false;
  // Health is restored before UpdateUI, which sends the current value to the bar.
  currentHealth = maxHealth;
  SetDeathFlag(false);
  UpdateUI();
  engine::Log::Info("Player respawned with full health.");
}

ENGINE_COMPONENT(PlayerHealthController) {
  FIELD(playerController);
  FIELD(maxHealth);
  FIELD(currentHealth);
  FIELD(isDead);
  FIELD(kickSound);
  FIELD(dieSound);
  FIELD(audioSource);
  FIELD(isFarm);
  FIELD(shield);
  FIELD(secondlife);
  METHOD(Respawn);
}
