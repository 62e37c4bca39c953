/*
 * Works out the Vorlin lock from the player's Agent progress whenever it is asked and keeps no
 * copy of the answer. OnEnable uses it to pick which of two objects is visible, and the button
 * handler asks again before handing the switch to FractionManager.
 */
#include "menus/UniverseManager.h"

#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "menus/FractionManager.h"

ENGINE_COMPONENT(UniverseManager) {
  FIELD(fractionManager);
  FIELD(vorlinFractionOpen);
  FIELD(vorlinFractionClose);
  FIELD(levelsToOpen);
  METHOD(ChangeFractionToVorlin);
}

bool UniverseManager::IsVorlinOpen() const {
  Player* player = Player::instance.get();
  // Without a profile there is no progress to show: the choice stays locked.
  return player && player->LastAvailableAgentMission() >= levelsToOpen;
}

void UniverseManager::OnEnable() {
  // This class refreshes the two forms only on enable, so progress made while the panel stays
  // enabled shows the next time it is enabled.
  bool open = IsVorlinOpen();
  if (!open) {
    if (engine::GameObject* o = vorlinFractionClose.get()) o->SetActive(true);
    if (engine::GameObject* o = vorlinFractionOpen.get()) o->SetActive(false);
  } else {
    if (engine::GameObject* o = vorlinFractionClose.get()) o->SetActive(false);
    if (engine::GameObject* o = vorlinFractionOpen.get()) o->SetActive(true);
  }
}

void UniverseManager::ChangeFractionToVorlin() {
  // Tested afresh and not taken from the visible form, which may be out of date or unset.
  if (!IsVorlinOpen()) {
    engine::Log::Error("Your lvl low");
    return;
  }
  if (FractionManager* m = fractionManager.get()) {
    m->ChangeFraction(1);
  } else {
    engine::Log::Error(">>> UniverseManager: no fractionManager to switch the faction");
  }
}
