#pragma once
// The Agents' level driver (faction 0). On top of the shared design it names
// the character on the Agent health bar (the boosters act on it), keeps the
// mission record, and runs the boss intro of a boss mission: no banner, the
// counter and the character's camera off, the boss's and the player's names,
// the boss's "Start" animation and the intro objects, until the intro's end
// (CinematicController.EndCinematic) lets the boss fight.

#include <vector>

#include "campaign/LevelSetterBase.h"
#include "core/SaveRecords.h"

class EnemyAI;

class AgentLevelSetter : public LevelSetterBase {
 public:
  static inline engine::Ref<AgentLevelSetter> Instance;

  AgentMissionData agentMissionDatalocal;  // a copy of the mission record being played
  std::vector<engine::Ref<engine::GameObject>> BossStartObjects;
  engine::Ref<engine::Text> bossName;
  engine::Ref<engine::Text> userName;

  AgentLevelSetter() { defaultCharacter = "Scout"; }
  int Faction() const override { return 0; }

  // The end of the boss intro.
  void DeactivateStartPanel();

  void Awake() override;

 protected:
  bool TakeMission(Mission& out) const override;
  void MarkPassed(int index, bool passed) override;
  int FactionLevel() const override;
  void CharacterPlaced() override;
  void MissionTaken(const Mission& mission) override;
  void BossIntro() override;

 private:
  EnemyAI* FindBoss() const;
  void SetCharacterCameraEnabled(bool enabled);
};
