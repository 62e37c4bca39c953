/*
 * Holds the mission formulas, map checks and log messages that the faction menus share.
 * StartChipFarm and LogMissionsMoved reach the save through Profile, which can return null, so
 * both test its result first. PickMap checks nothing itself, so a rebuild has to pass CanRebuild
 * before it draws maps. At program load, Player also receives a function that reports the longest
 * campaign in the current scene.
 */
#include "campaign/LevelManagerBase.h"

#include <algorithm>
#include <cmath>

#include "core/Gains.h"
#include "core/Player.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/ui/Graphic.h"

// Two levels add one enemy until the cap is reached at level 34: level 10 gives 5 + 3 = 8, level
// 34 gives 17 + 3 = 20.
int LevelManagerBase::GetTotalEnemies(int level) {
  float half = static_cast<float>(level) * 0.5f;
  return std::min(static_cast<int>(std::floor(half)) + 3, 20);
}

// Only the final product is floored, and regrouping the float steps can shift a reward by one
// coin. Level 10 with 8 enemies: 0.5 + 1 = 1.5, times 80 is 120.
int LevelManagerBase::CalculateReward(int level, int totalEnemiesDefeated) {
  float factor = static_cast<float>(level) * 0.05f;
  factor = factor + 1.0f;
  float reward = factor * static_cast<float>(totalEnemiesDefeated * 10);
  return static_cast<int>(std::floor(reward));
}

Player* LevelManagerBase::Profile() const {
  Player* p = Player::instance.get();
  if (!p) engine::Log::Error(">>> " + TypeName() + ": no profile in this run");
  return p;
}

void LevelManagerBase::UpdateLevelView() {
  if (engine::Text* t = level.get()) t->text = engine::Cat(FactionLevel());
}

void LevelManagerBase::StartChipFarm() {
  Player* p = Profile();
  if (!p) return;
  Gains::AddCapped(p->data.playerData.cash, 1);
  engine::SceneManager::LoadScene(kChipFarmScene);
  p->SaveAll();
}

bool LevelManagerBase::CanRebuild(bool needsBossMaps, const std::vector<std::string>& bossMaps) const {
  if (survivalLvlCount <= 0) {
    engine::Log::Error(engine::Cat(">>> ", TypeName(), ": the campaign length ", survivalLvlCount,
                                   " is not a number of missions; the missions are not rebuilt"));
    return false;
  }
  if (survivalMapNames.empty() || (needsBossMaps && bossMaps.empty())) {
    engine::Log::Error(">>> " + TypeName() + ": the scene names no " + (survivalMapNames.empty() ? "" : "boss ") +
                       "maps for the missions; the missions are not rebuilt");
    return false;
  }
  return true;
}

// The size is passed as the upper bound, so this relies on Range leaving that bound out. An empty
// list has no valid index.
const std::string& LevelManagerBase::PickMap(const std::vector<std::string>& names) {
  return names[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(names.size())))];
}

void LevelManagerBase::LogMissionsMoved(const char* faction, int moved, int first, const std::string& firstMap) const {
  engine::Log::Warning(engine::Cat(">>> ", moved, " ", faction, moved == 1 ? " mission names" : " missions name",
                                   " a map that is no level of their kind (the first: mission ", first, " on '",
                                   firstMap, "'); they are played on maps of the campaign's list"));
  // Saving keeps the replacement maps, so they are not drawn again at the next start.
  if (Player* p = Profile()) p->SaveAll();
}

void LevelManagerBase::LogNoMission(const char* faction, int factionLevel, int count) {
  // A missing list ends up here too, because NextMission counts null as 0.
  if (count == 0) {
    engine::Log::Warning(engine::Cat(">>> There are no ", faction, " missions: there is no mission to start"));
    return;
  }
  engine::Log::Warning(engine::Cat(">>> Every ", faction, " mission is passed (level ", factionLevel, " of ", count,
                                   "): there is no mission to start"));
}

namespace {
// The save keeps as many missions as the longest campaign of the scene has.
const bool linked = [] {
  // The scene is searched at each call, so the result follows the current world; it is 0 without a
  // world or a manager.
  Player::CampaignLength = [] {
    int most = 0;
    if (engine::World* world = engine::World::Current()) {
      for (LevelManagerBase* m : world->FindObjectsOfType<LevelManagerBase>(true))
        most = std::max(most, m->survivalLvlCount);
    }
    return most;
  };
  return true;
}();
}  // namespace

ENGINE_COMPONENT(LevelManagerBase) {
  FIELD(level);
  FIELD(survivalLvlCount);
  FIELD(survivalMapNames);
  METHOD(UpdateLevelView);
  METHOD(StartChipFarm);
}
