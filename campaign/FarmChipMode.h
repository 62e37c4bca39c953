#pragma once
// The chip farm's driver, one design for both factions (AgentFarmChipMode,
// VorlinFarmChipMode): it places the selected character with its farm flag
// set, shows "CHIP FARMING" for 2 s and then keeps one group of 5 enemies
// alive at a time, each worth a random farm reward of 0 to 29 coins. The
// rewards of the killed enemies add up and are paid at the player's death.

#include "campaign/OfflineModeDriver.h"
#include "engine/Routine.h"

class FarmChipModeBase : public OfflineModeDriver {
 public:
  static constexpr int kGroupSize = 5;
  static constexpr int kRewardLimit = 30;  // exclusive
  static constexpr float kBannerSeconds = 2;

  int reward = 0;

  // While no enemy is alive: the next group.
  void UpdateUI();
  void CheckEnemies() { UpdateUI(); }
  void SpawnEnemy(int count);
  void SetLoose();

  void Start() override;

 protected:
  engine::Routine IStart();
  void EnemyWaveCalc();

 private:
  bool paid_ = false;
};

class AgentFarmChipMode : public FarmChipModeBase {
 public:
  static inline engine::Ref<AgentFarmChipMode> Instance;
  AgentFarmChipMode() { defaultCharacter = "Scout"; }
  int Faction() const override { return 0; }
  void Awake() override {
    if (!Instance) Instance = this;
  }
};

class VorlinFarmChipMode : public FarmChipModeBase {
 public:
  static inline engine::Ref<VorlinFarmChipMode> Instance;
  VorlinFarmChipMode() { defaultCharacter = "Drone"; }
  int Faction() const override { return 1; }
  void Awake() override {
    if (!Instance) Instance = this;
  }
};
