/*
 * Runs the chip farm from placing the character to paying out at its death. Start flags the
 * character as farming and starts a coroutine that shows the banner and then spawns the first
 * group. Each enemy carries its own random reward, while the driver's reward field holds the sum
 * that SetLoose pays.
 */
#include "campaign/FarmChipMode.h"

#include "campaign/GamePlayViewController.h"
#include "combat/EnemyAI.h"
#include "combat/EnemyAIHealth.h"
#include "combat/PlayerController.h"
#include "combat/PlayerHealthController.h"
#include "core/Gains.h"
#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/ui/Graphic.h"

// Without a placed character nothing starts, neither banner nor enemies. A character without a
// health component still plays, but its death is not settled.
void FarmChipModeBase::Start() {
  if (!PlaceCharacter()) return;
  PlayerHealthController* health = player ? player->GetComponent<PlayerHealthController>() : nullptr;
  if (health) {
    health->isFarm = true;
  } else {
    engine::Log::Error(">>> " + TypeName() + ": the character has no PlayerHealthController; its death is not settled");
  }
  StartCoroutine(IStart());
}

engine::Routine FarmChipModeBase::IStart() {
  if (engine::Text* t = levelText.get()) t->text = "CHIP FARMING";
  ShowObject(levelStartPanel, true);
  co_await engine::WaitForSeconds(kBannerSeconds);
  ShowObject(levelStartPanel, false);
  EnemyWaveCalc();
}

void FarmChipModeBase::EnemyWaveCalc() {
  SpawnEnemy(kGroupSize);
  while (EnemiesAlive <= 0) SpawnEnemy(kGroupSize);
}

void FarmChipModeBase::SpawnEnemy(int count) {
  // The count is set before the first spawn and replaces the old value instead of adding to it.
  EnemiesAlive = count;
  for (int i = 0; i < count; ++i) {
    engine::GameObject* enemy = SpawnOneEnemy();
    // The roll comes before the null check, so a failed spawn uses up a random number too.
    int r = engine::Random::Range(0, kRewardLimit);
    if (!enemy) continue;
    if (auto* health = enemy->GetComponent<EnemyAIHealth>()) health->isFarm = true;
    if (auto* melee = enemy->GetComponent<EnemyAI>()) {
      melee->reward = r;
    } else if (auto* shooter = enemy->GetComponent<EnemyShooterAI>()) {
      shooter->reward = r;
    }
  }
  while (EnemiesAlive <= 0) SpawnEnemy(kGroupSize);
}

void FarmChipModeBase::UpdateUI() {
  while (EnemiesAlive <= 0) SpawnEnemy(kGroupSize);
}

void FarmChipModeBase::SetLoose() {
  // Only the first loss pays; a repeated call would otherwise pay the same sum again.
  if (paid_) {
    engine::Log::Info(">>> The chip farm is paid already: this loss pays nothing");
    return;
  }
  Player* profile = Player::instance.get();
  if (!profile) {
    engine::Log::Error(">>> " + TypeName() + ": no profile to pay the farm's coins to");
    return;
  }
  // Set only once a profile is found, so a call that found none does not use up the payment. The
  // coins are saved before the screen is looked up, so a scene without one still pays.
  paid_ = true;
  int c = reward;
  Gains::AddCapped(profile->data.playerData.cash, c);
  profile->SaveAll();
  if (GamePlayViewController* screen = GamePlayViewController::Instance.get()) {
    screen->ShowLoose(c);
  } else {
    engine::Log::Error(">>> " + TypeName() + ": no result screen in this scene");
  }
}

ENGINE_COMPONENT(FarmChipModeBase) {
  BASE(OfflineModeDriver);
  FIELD(reward);
}
ENGINE_COMPONENT(AgentFarmChipMode) { BASE(FarmChipModeBase); }
ENGINE_COMPONENT(VorlinFarmChipMode) { BASE(FarmChipModeBase); }
