#pragma once
// The Vorlin campaign in the menu. Its start step shows the faction level,
// records it in PlayerData.SaveVorlinMissions and saves; when the saved list
// does not hold exactly survivalLvlCount missions it builds the list anew (no
// bosses; missions 10, 20, ... are marked hard, which nothing reads; no coins)
// and loads the scene of build index 0, the menu, whose start step then finds
// the list complete.
//
// Buttons: StartSurvivalLevel (+1 coin, the next mission's map, save; no ad)
// and StartChipFarm.

#include "campaign/LevelManagerBase.h"

class VorlinLevelManager : public LevelManagerBase {
 public:
  void Start() override;

  void StartSurvivalLevel();
  void CreateNewVorlinMissions();

  static bool IsHardMission(int i) { return i != 0 && i % 10 == 0; }

 protected:
  int FactionLevel() const override;
};
