#pragma once
// The roster entry of the character a faction plays (0 Agents, 1 Vorlin).

#include "core/SaveRecords.h"

// The entry of Data.AgentData at currentAgent (faction 0) or of Data.VorlinData
// at currentVorlin (faction 1). An index outside the roster falls back to the
// first entry; an empty or missing roster, or another faction, gives null.
// With `report` set, a fallback or a miss is logged.
const CharacterData* SelectedCharacter(const Data& data, int faction, bool report);
