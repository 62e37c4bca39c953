#pragma once
// What the two faction level managers of the menu share (AgentLevelManager,
// VorlinLevelManager): the mission formulas, the faction level on its label,
// the campaign length, the ordinary maps, and the chip-farm start. Every start
// of a level or of the farm pays one coin.
//
// The formulas are single precision, floored:
//   GetTotalEnemies(level)       = min(floor(level x 0.5) + 3, 20)
//   CalculateReward(level, n)    = floor((level x 0.05 + 1) x (n x 10))
// so level 32 with 19 enemies pays 493 (the exact product would be 494).
//
// Once every mission of the faction is passed the faction level equals the
// number of missions: the label shows that count and the start button has no
// mission to start (it logs and does nothing).

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class Text;
}
class Player;

class LevelManagerBase : public engine::Component {
 public:
  static constexpr int kDefaultMissionCount = 5000;
  static constexpr const char* kChipFarmScene = "Chip_farming";

  engine::Ref<engine::Text> level;  // the faction level, 0-based
  int survivalLvlCount = kDefaultMissionCount;
  std::vector<std::string> survivalMapNames;

  static int GetTotalEnemies(int level);
  static int CalculateReward(int level, int totalEnemiesDefeated);

  // The label = the faction level in decimal.
  void UpdateLevelView();
  // +1 coin, "Chip_farming", save.
  void StartChipFarm();

  // The mission of the list at the faction level, or null (logged) when every
  // mission is passed or the list is missing.
  template <class List>
  static const typename List::element_type::value_type* NextMission(const List& list, int factionLevel,
                                                                    const char* faction);
  static void LogNoMission(const char* faction, int factionLevel, int count);

 protected:
  virtual int FactionLevel() const = 0;
  // The live profile, or null (logged).
  Player* Profile() const;
  // Whether a rebuild may run: a positive mission count and the maps it needs.
  // A scene without them gets an error and keeps its list as it is, so no
  // gift is paid for a rebuild that cannot happen.
  bool CanRebuild(bool needsBossMaps, const std::vector<std::string>& bossMaps) const;
  // A uniformly random entry (the names are checked by CanRebuild).
  static const std::string& PickMap(const std::vector<std::string>& names);
  // A mission whose map is no level of its kind (a map gone in an update, a
  // damaged save) is played on a random map of the faction's list for it
  // (boss maps for a boss mission); logged once, saved when any moved.
  template <class Mission>
  void KeepMissionsOnLevels(std::vector<Mission>& list, const std::vector<std::string>& bossMaps,
                            const char* faction) const;
  void LogMissionsMoved(const char* faction, int moved, int first, const std::string& firstMap) const;
};

template <class Mission>
void LevelManagerBase::KeepMissionsOnLevels(std::vector<Mission>& list, const std::vector<std::string>& bossMaps,
                                            const char* faction) const {
  int moved = 0, first = -1;
  std::string firstMap;
  for (size_t i = 0; i < list.size(); ++i) {
    Mission& m = list[i];
    bool boss = false;
    if constexpr (requires { m.isBoss; }) boss = m.isBoss;
    const std::vector<std::string>& maps = boss ? bossMaps : survivalMapNames;
    if (maps.empty() || std::find(maps.begin(), maps.end(), m.mapName) != maps.end()) continue;
    if (moved++ == 0) {
      first = static_cast<int>(i);
      firstMap = m.mapName;
    }
    m.mapName = PickMap(maps);
  }
  if (moved > 0) LogMissionsMoved(faction, moved, first, firstMap);
}

template <class List>
const typename List::element_type::value_type* LevelManagerBase::NextMission(const List& list, int factionLevel,
                                                                             const char* faction) {
  int count = list ? static_cast<int>(list->size()) : 0;
  if (factionLevel < 0 || factionLevel >= count) {
    LogNoMission(faction, factionLevel, count);
    return nullptr;
  }
  return &(*list)[static_cast<size_t>(factionLevel)];
}
