/*
 * Builds the starting values of a new profile and answers two questions about an existing one:
 * which mission comes next, and whether two profiles hold the same content. Data::FirstStart puts
 * together the nested first-start records and gives the profile its own empty lists. Both the
 * mission lookup and the comparison accept a missing list.
 */
#include "core/SaveRecords.h"

#include "engine/Random.h"
#include "engine/Text.h"

PlayerData PlayerData::FirstStart() {
  PlayerData d;
  d.firstInitAgent = true;
  d.firstInitVorlin = true;
  d.gameSounds = true;
  d.masterVolume = 1;
  d.musicVolume = 0.1f;
  d.SoundVolume = 1.0f;
  d.experienceTotal = 2000;
  return d;
}

PlayerOnlineData PlayerOnlineData::FirstStart() {
  PlayerOnlineData d;
  d.Nickname = "PLAYER" + std::to_string(engine::Random::Range(1000, 9999));
  return d;
}

bool PlayerOnlineData::IsNicknameEmpty() const { return engine::IsNullOrWhiteSpace(Nickname); }

CustomizableObject::CustomizableObject(int id) : currentId(id) {
  // Item 0 counts as bought from the start. The test below keeps it from being listed twice: id 3
  // gives {0, 3}, id 0 gives {0}.
  bought.push_back(0);
  if (id != 0) bought.push_back(id);
}

namespace {
// The result is an index into the list, not a mission's level: passed flags true, true, false give
// 2. A 0 alone does not prove that the first mission is open, since a missing list gives it too.
template <class List>
int FirstNotPassed(const List& list) {
  if (!list) return 0;
  for (size_t i = 0; i < list->size(); ++i) {
    if (!(*list)[i].passed) return static_cast<int>(i);
  }
  return 0;
}

template <class T>
bool SameList(const SharedList<T>& a, const SharedList<T>& b) {
  // Two missing lists match, but a missing list differs from an empty one. Lists that exist are
  // compared by content, so a copy equals its source although the pointers differ.
  if (!a || !b) return !a && !b;
  return *a == *b;
}
}  // namespace

int Data::LastAvailableAgentMission() const { return FirstNotPassed(agentMissionData); }
int Data::LastAvailableVorlinMission() const { return FirstNotPassed(vorlinMissionData); }

Data Data::FirstStart() {
  Data d;
  d.playerData = PlayerData::FirstStart();
  d.playerOnlineData = PlayerOnlineData::FirstStart();
  // promoList and taskList are left null here, so code that reads a new profile must test them
  // first.
  d.AgentData = std::make_shared<std::vector<::AgentData>>();
  d.VorlinData = std::make_shared<std::vector<::VorlinData>>();
  d.agentMissionData = std::make_shared<std::vector<::AgentMissionData>>();
  d.vorlinMissionData = std::make_shared<std::vector<::VorlinMissionData>>();
  d.vorlinPassData = std::make_shared<std::vector<::VorlinPassData>>();
  return d;
}

// Written out by hand because a defaulted comparison would compare the addresses of the shared
// lists. A field added to Data must be added here too, or its changes go unnoticed.
bool operator==(const Data& a, const Data& b) {
  return a.currentAgent == b.currentAgent && a.currentVorlin == b.currentVorlin &&
         a.currentAgentMission == b.currentAgentMission && a.currentVorlinMission == b.currentVorlinMission &&
         a.currentFraction == b.currentFraction && a.playerData == b.playerData &&
         a.playerOnlineData == b.playerOnlineData && a.boosters == b.boosters &&
         a.PlayEnteredTimes == b.PlayEnteredTimes && SameList(a.AgentData, b.AgentData) &&
         SameList(a.VorlinData, b.VorlinData) && SameList(a.agentMissionData, b.agentMissionData) &&
         SameList(a.vorlinMissionData, b.vorlinMissionData) && SameList(a.vorlinPassData, b.vorlinPassData) &&
         SameList(a.promoList, b.promoList) && SameList(a.taskList, b.taskList) &&
         a.gameOpenCounter == b.gameOpenCounter;
}
