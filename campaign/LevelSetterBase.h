#pragma once
// The level driver of an offline mission, one design for both factions
// (AgentLevelSetter, VorlinLevelSetter). It places the selected character,
// takes the first mission not passed, shows the "LEVEL n" banner for 2 s and
// brings the mission's enemies in three waves {a, a, n - 2a}, a = floor(n x
// 0.3) in single precision; empty waves are skipped. The enemies' death step
// lowers EnemiesAlive and calls UpdateUI, which brings the next wave or wins.
// The player's final death calls SetLoose. A mission settles once: whatever
// comes after the first win or loss pays and marks nothing.

#include <vector>

#include "campaign/OfflineModeDriver.h"
#include "engine/Routine.h"

class LevelSetterBase : public OfflineModeDriver {
 public:
  static constexpr float kBannerSeconds = 2;

  engine::Ref<engine::Text> remainEnemiesText;
  std::vector<int> Waves;
  int CurrentWave = 0;

  // {a, a, n - 2a} with a = floor(n x 0.3f).
  static std::vector<int> GetWaveEnemies(int totalEnemies);

  // "ENEMIES: " + EnemiesAlive on the counter, then the wave check.
  void UpdateUI();
  void SetWin();
  void SetLoose();
  bool IsSettled() const { return settled_; }
  // The index in the faction's list of the mission this level settled; -1
  // until it has settled one.
  int SettledMissionIndex() const { return settledIndex_; }

  void Start() override;

 protected:
  // The mission being played: the faction's saved list at the first entry not
  // passed (entry 0 when all are passed).
  struct Mission {
    int index = 0;
    int enemyCount = 0;
    int rewardCash = 0;
    bool isBoss = false;
  };
  // False, logged, when the list has no such entry.
  virtual bool TakeMission(Mission& out) const = 0;
  virtual void MarkPassed(int index, bool passed) = 0;
  // The faction level the banner shows (Player.LastAvailable...Mission).
  virtual int FactionLevel() const = 0;
  // After the character is placed / the mission is taken (Agent: the bar's
  // player, the kept mission record).
  virtual void CharacterPlaced() {}
  virtual void MissionTaken(const Mission& mission) {}
  // The boss intro of an Agent boss mission; nothing here.
  virtual void BossIntro() {}

  void Init(const Mission& mission);
  engine::Routine IStart();
  void EnemyWaveCalc();
  void CheckEnemies();
  void SpawnEnemy(int count);
  void ShowCounter(bool show);

  bool bossMission_ = false;

 private:
  void Settle(bool won);
  bool settled_ = false;
  int settledIndex_ = -1;
};
