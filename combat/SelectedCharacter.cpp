/*
 * Maps a faction to its roster and saved index, and lets Pick apply the same fallback to both.
 */
#include "combat/SelectedCharacter.h"

#include "engine/Log.h"
#include "engine/Text.h"

namespace {

// The result points into the roster's own storage, so it must not be used after that roster
// changes. In a roster of 3, index 2 gives the last entry, while 3 and -1 give the first.
template <class List>
const CharacterData* Pick(const List& roster, int index, const char* what, bool report) {
  if (!roster || roster->empty()) {
    if (report) engine::Log::Error(engine::Cat(">>> The ", what, " roster is empty"));
    return nullptr;
  }
  if (index < 0 || index >= static_cast<int>(roster->size())) {
    if (report)
      engine::Log::Error(engine::Cat(">>> The selected ", what, " ", index, " is not in the roster of ",
                                     static_cast<int>(roster->size()), "; the first one plays"));
    return &roster->front();
  }
  return &(*roster)[static_cast<size_t>(index)];
}

}  // namespace

const CharacterData* SelectedCharacter(const Data& data, int faction, bool report) {
  if (faction == 0) return Pick(data.AgentData, data.currentAgent, "Agent", report);
  if (faction == 1) return Pick(data.VorlinData, data.currentVorlin, "Vorlin", report);
  return nullptr;
}
