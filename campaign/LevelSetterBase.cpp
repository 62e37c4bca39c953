/*
 * Carries one offline mission from placing the character to paying its result. Start prepares the
 * mission and launches IStart, which opens the first wave after the banner. From then on the enemy
 * count drives the level: UpdateUI calls CheckEnemies, which moves on through EnemyWaveCalc, and
 * running past the last wave wins. Wins and losses both end in Settle, where settled_ lets only
 * one through.
 */
#include "campaign/LevelSetterBase.h"

#include <cmath>

#include "campaign/GamePlayViewController.h"
#include "core/Gains.h"
#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/ui/Graphic.h"

// The last wave takes the remainder, so the three add up to the total: 10 gives {3, 3, 4} and 3
// gives {0, 0, 3}.
std::vector<int> LevelSetterBase::GetWaveEnemies(int totalEnemies) {
  float share = static_cast<float>(totalEnemies) * 0.3f;
  int a = static_cast<int>(std::floor(share));
  return {a, a, totalEnemies - 2 * a};
}

void LevelSetterBase::Start() {
  if (!PlaceCharacter()) return;
  CharacterPlaced();
  Mission mission;
  if (!TakeMission(mission)) {
    engine::Log::Error(">>> " + TypeName() + ": no mission to play; the level does not start");
    settled_ = true;  // nothing may be paid for a mission that is not there
    return;
  }
  MissionTaken(mission);
  // Must come before IStart, which reads bossMission_ and the waves set here.
  Init(mission);
  StartCoroutine(IStart());
}

void LevelSetterBase::Init(const Mission& mission) {
  bossMission_ = mission.isBoss;
  if (mission.isBoss) {
    EnemiesAlive = 1;
    // The single empty wave gives CheckEnemies something to step past when the boss count reaches
    // 0, which wins; with no entry its size test would fail.
    Waves = {0};
  } else {
    EnemiesAlive = mission.enemyCount;
    Waves = GetWaveEnemies(mission.enemyCount);
  }
  CurrentWave = 0;
}

void LevelSetterBase::ShowCounter(bool show) {
  if (engine::Text* t = remainEnemiesText.get()) t->gameObject()->SetActive(show);
}

engine::Routine LevelSetterBase::IStart() {
  if (bossMission_) {
    BossIntro();
    co_return;
  }
  if (engine::Text* t = levelText.get()) t->text = engine::Cat("LEVEL ", FactionLevel());
  ShowObject(levelStartPanel, true);
  co_await engine::WaitForSeconds(kBannerSeconds);
  ShowObject(levelStartPanel, false);
  EnemyWaveCalc();
  ShowCounter(true);
}

// With {0, 0, 3} the loop moves CurrentWave to 2, spawns 3 and stops. Once they are gone
// CheckEnemies makes it 3, the loop finds nothing and the level is won.
void LevelSetterBase::EnemyWaveCalc() {
  for (int i = CurrentWave; i < static_cast<int>(Waves.size()); ++i) {
    if (Waves[static_cast<size_t>(i)] > 0) {
      int count = Waves[static_cast<size_t>(i)];
      Waves[static_cast<size_t>(i)] = 0;
      SpawnEnemy(count);
      UpdateUI();
      break;
    }
    CurrentWave = i + 1;
  }
  if (CurrentWave >= static_cast<int>(Waves.size())) SetWin();
}

void LevelSetterBase::SpawnEnemy(int count) {
  EnemiesAlive = count;
  for (int i = 0; i < count; ++i) SpawnOneEnemy();
  UpdateUI();
}

void LevelSetterBase::UpdateUI() {
  if (engine::Text* t = remainEnemiesText.get()) t->text = engine::Cat("ENEMIES: ", EnemiesAlive);
  CheckEnemies();
}

void LevelSetterBase::CheckEnemies() {
  if (EnemiesAlive <= 0 && CurrentWave < static_cast<int>(Waves.size())) {
    CurrentWave += 1;
    EnemyWaveCalc();
  }
}

void LevelSetterBase::SetWin() { Settle(true); }
void LevelSetterBase::SetLoose() { Settle(false); }

void LevelSetterBase::Settle(bool won) {
  if (settled_) {
    engine::Log::Info(std::string(">>> The mission is settled already: this ") + (won ? "win" : "loss") +
                      " pays nothing");
    return;
  }
  Player* profile = Player::instance.get();
  if (!profile) {
    engine::Log::Error(">>> " + TypeName() + ": no profile to settle the mission in");
    return;
  }
  Mission m;
  // Has to run before MarkPassed: it takes the first mission not passed, which after a win is a
  // different one.
  if (!TakeMission(m)) return;
  settled_ = true;
  settledIndex_ = m.index;
  // A loss pays one coin per enemy of the mission, however many were beaten.
  int cash = won ? m.rewardCash : m.enemyCount;
  Gains::AddCapped(profile->data.playerData.cash, cash);
  MarkPassed(m.index, won);
  profile->SaveAll();
  GamePlayViewController* screen = GamePlayViewController::Instance.get();
  if (!screen) {
    engine::Log::Error(">>> " + TypeName() + ": no result screen in this scene");
    return;
  }
  if (won) {
    screen->ShowWin(cash);
  } else {
    screen->ShowLoose(cash);
  }
}

ENGINE_COMPONENT(LevelSetterBase) {
  BASE(OfflineModeDriver);
  FIELD(remainEnemiesText);
  FIELD(Waves);
  FIELD(CurrentWave);
}
