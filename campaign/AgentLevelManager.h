#pragma once
// The Agents' campaign in the menu. Its start step makes sure the saved
// mission list holds exactly survivalLvlCount missions; otherwise it pays 70
// coins per level the old list had reached (showing giftPanel with the amount)
// and builds the list anew from level 0: every tenth mission (10, 20, ...) is a
// boss mission on a boss map with the enemies of five levels later and 500
// coins more; every even mission but 0 is marked hard (nothing reads it).
//
// Buttons: StartSurvivalLevel (an interstitial first, then +1 coin, save, the
// event "START OFFLINE LEVEL" and the next mission's map), StartChipFarm,
// Gotocreator ("CharCreator").

#include <string>
#include <vector>

#include "campaign/LevelManagerBase.h"

namespace engine {
class GameObject;
}

class AgentLevelManager : public LevelManagerBase {
 public:
  static constexpr int kResetRewardPerLevel = 70;
  static constexpr int kBossRewardBonus = 500;
  static constexpr int kBossEnemyLevelOffset = 5;
  static constexpr const char* kCreatorScene = "CharCreator";
  static constexpr const char* kStartEvent = "START OFFLINE LEVEL";

  std::vector<std::string> bossMapNames;
  engine::Ref<engine::GameObject> giftPanel;
  engine::Ref<engine::Text> reward;  // the gift's coin amount

  void Start() override;

  void StartSurvivalLevel();
  void Gotocreator();

  // Pays the gift for the old list, saves, and rebuilds.
  void RewardForReset();
  void CreateNewAgentMissions();

  static bool IsBossMission(int i) { return i != 0 && i % 10 == 0; }

 protected:
  int FactionLevel() const override;

 private:
  // The interstitial's continuation: +1 coin, save, the event, the map.
  static void StartNextMission();
};
