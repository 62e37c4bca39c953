/*
 * Ties the shared character shop templates to the Agent faction and registers the components'
 * fields and methods by name. The shop, roster and upgrade panels reach the menu through
 * LinkedMenu, which prefers the reference set on the panel and falls back to the global faction
 * link. The behaviour itself lives in the templates' base code.
 */
#include "menus/AgentShop.h"

#include "core/SaveRecordsIO.h"
#include "engine/Reflection.h"
#include "engine/ui/UIEvent.h"

namespace {
// The result can be null when neither link leads to a menu, so callers must test it. The lookup is
// repeated on each call, which lets a menu that wakes later be found.
AgentMenuLink* LinkOr(const InterfaceRef<AgentMenuLink>& link) {
  return link ? link.get() : FactionMenuLinks::AgentMenu();
}
}  // namespace

AgentMenuLink* AgentUpgradeView::LinkedMenu() const { return LinkOr(agentMenuManager); }
AgentMenuLink* AgentsShopManager::LinkedMenu() const { return LinkOr(agentMenuManager); }
AgentMenuLink* AgentsInventoryView::LinkedMenu() const { return LinkOr(agentMenuManager); }

void AgentsShopManager::Awake() {
  if (!instance) instance = this;
  // The base Awake loads the catalogue, so it runs even for a shop that did not become the
  // instance.
  CharacterShopManager::Awake();
}

ENGINE_COMPONENT(AgentShowCase) {
  INHERITED_FIELD(playerName);
  INHERITED_FIELD(viewName);
  INHERITED_FIELD(Damage);
  INHERITED_FIELD(Health);
  INHERITED_FIELD(Level);
  INHERITED_FIELD(saveid);
  METHOD(InitCurrentChar);
}

ENGINE_COMPONENT(AgentShopView) {
  INHERITED_FIELD(ShopItems);
  METHOD(Init);
  METHOD(Close);
}

ENGINE_COMPONENT(AgentsShopManager) {
  INHERITED_FIELD(currentIndex);
  INHERITED_FIELD(characters);
  INHERITED_FIELD(catalogue);
  FIELD(playerHasThatCar);
  FIELD(agentMenuManager);
  FIELD(agentShopView);
  METHOD(FirstInit);
  METHOD(SpawnCharacter);
}
UI_METHOD(AgentsShopManager, BuyAgent);
UI_METHOD(AgentsShopManager, GiveAgent);

ENGINE_COMPONENT(AgentsInventoryView) {
  INHERITED_FIELD(ShopItems);
  FIELD(agentUpgradeView);
  FIELD(agentMenuManager);
  FIELD(Agents);
  INHERITED_FIELD(panelUpgrade);
  INHERITED_FIELD(panelInventory);
  METHOD(Init);
  METHOD(Close);
}
UI_METHOD(AgentsInventoryView, OpenUpgrade);

ENGINE_COMPONENT(AgentUpgradeView) {
  FIELD(agentMenuManager);
  FIELD(agentname);
  INHERITED_FIELD(price);
  INHERITED_FIELD(damage);
  INHERITED_FIELD(health);
  INHERITED_FIELD(currentLevel);
  INHERITED_FIELD(playershowcase);
  FIELD(agentid);
  INHERITED_FIELD(UpgradePrice);
  INHERITED_FIELD(mainpage);
  INHERITED_FIELD(panelUpgrade);
  INHERITED_FIELD(panelInventory);
  METHOD(ChooseAgent);
  METHOD(UpgradeAgent);
  METHOD(Back);
  METHOD(Close);
  METHOD(CloseAll);
}
