/*
 * Keeps the saved Vorlin mission list in step with the campaign length and starts the next mission
 * from it. Start either repairs the maps of a list of the right length or has
 * CreateNewVorlinMissions replace it, save it and reload the menu. StartSurvivalLevel then reads
 * its mission from that list.
 */
#include "campaign/VorlinLevelManager.h"

#include "core/Gains.h"
#include "core/Player.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Reflection.h"

int VorlinLevelManager::FactionLevel() const {
  Player* p = Player::instance.get();
  return p ? p->LastAvailableVorlinMission() : 0;
}

void VorlinLevelManager::Start() {
  Player* p = Profile();
  if (!p) return;
  UpdateLevelView();
  p->data.playerData.SaveVorlinMissions = p->LastAvailableVorlinMission();
  p->SaveAll();
  auto& saved = p->data.vorlinMissionData;
  // The length must match exactly, so changing survivalLvlCount discards a saved list, and the
  // rebuilt missions all start as not passed.
  if (saved && !saved->empty() && static_cast<int>(saved->size()) == survivalLvlCount) {
    KeepMissionsOnLevels(*saved, {}, "Vorlin");
    return;
  }
  // Checked first: a rebuild that cannot run must not reload the menu for ever.
  if (!CanRebuild(false, {})) return;
  if (saved) saved->clear();
  engine::Log::Error("Error");
  CreateNewVorlinMissions();
}

void VorlinLevelManager::CreateNewVorlinMissions() {
  Player* p = Profile();
  if (!p || !CanRebuild(false, {})) return;
  if (!p->vorlinMissionData) p->vorlinMissionData = std::make_shared<std::vector<VorlinMissionData>>();
  auto& list = *p->vorlinMissionData;
  list.clear();
  list.reserve(static_cast<size_t>(survivalLvlCount));
  for (int i = 0; i < survivalLvlCount; ++i) {
    VorlinMissionData m;
    m.mapName = PickMap(survivalMapNames);
    m.level = i;
    // The reward assumes that every enemy is beaten: mission 20 has 10 + 3 = 13 enemies and pays 2
    // x 130 = 260.
    m.enemyCount = GetTotalEnemies(i);
    m.rewardCash = CalculateReward(i, m.enemyCount);
    m.passed = false;
    m.isHard = IsHardMission(i);
    list.push_back(std::move(m));
  }
  p->SaveVorlinMission();
  p->SaveAll();
  engine::SceneManager::LoadScene(0);
}

void VorlinLevelManager::StartSurvivalLevel() {
  Player* p = Profile();
  if (!p) return;
  const VorlinMissionData* m = NextMission(p->data.vorlinMissionData, p->LastAvailableVorlinMission(), "Vorlin");
  if (!m) return;
  // Copied because m points into the profile's list; the name then no longer depends on that list.
  std::string map = m->mapName;
  Gains::AddCapped(p->data.playerData.cash, 1);
  engine::SceneManager::LoadScene(map);
  p->SaveAll();
}

ENGINE_COMPONENT(VorlinLevelManager) {
  BASE(LevelManagerBase);
  METHOD(StartSurvivalLevel);
}
