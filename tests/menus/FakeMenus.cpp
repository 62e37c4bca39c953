/*
 * Registers the two fake faction menus and the fields scene data can fill.
 */
#include "engine/Reflection.h"
#include "menus/CharacterShopBase.h"
#include "tests/menus/MenuWorld.h"

ENGINE_COMPONENT(FakeAgentMenu) {
  FIELD(notmoneypanel);
  FIELD(Agents);
}
ENGINE_COMPONENT(FakeVorlinMenu) { FIELD(Vorlinsts); }
