#pragma once
// The Agent faction's character shop, showcases, roster and upgrade panels
// (the shared design is in CharacterShopBase.h).

#include "engine/ui/Graphic.h"
#include "menus/CharacterShopBase.h"

class AgentShopView : public CharacterShopView<AgentFaction> {};

class AgentUpgradeView : public CharacterUpgradeView<AgentFaction> {
 public:
  InterfaceRef<AgentMenuLink> agentMenuManager;
  engine::Ref<engine::Text> agentname;
  int agentid = 0;  // the roster index of the showcase being upgraded

  // Buttons: select the character, or buy its next upgrade.
  void ChooseAgent() { Choose(); }
  void UpgradeAgent() { Upgrade(); }

 protected:
  engine::Ref<engine::Text>& NameLabel() override { return agentname; }
  int& RosterId() override { return agentid; }
  AgentMenuLink* LinkedMenu() const override;
};

class AgentsShopManager : public CharacterShopManager<AgentFaction> {
 public:
  // The first to wake while none is live.
  static inline engine::Ref<AgentsShopManager> instance;

  bool playerHasThatCar = false;  // result of the last owned test
  InterfaceRef<AgentMenuLink> agentMenuManager;
  engine::Ref<AgentShopView> agentShopView;

  void Awake() override;
  bool ReturnOwnAgent(int index) { return OwnTest(index); }
  // Button of a shop card: buy the catalogue entry, or select it when owned.
  void BuyAgent(int currentIndex) { BuyOrSelect(currentIndex); }
  // Adds a copy of catalogue entry agentid and selects roster entry 0.
  void GiveAgent(int agentid) { Give(agentid); }

 protected:
  bool& OwnedFlag() override { return playerHasThatCar; }
  AgentMenuLink* LinkedMenu() const override;
  CharacterShopView<AgentFaction>* ShopView() const override { return agentShopView.get(); }
};

class AgentsInventoryView : public CharacterInventoryView<AgentFaction> {
 public:
  engine::Ref<AgentUpgradeView> agentUpgradeView;
  InterfaceRef<AgentMenuLink> agentMenuManager;
  // The menu's showcases; the row buttons pass an index into this list.
  std::vector<engine::Ref<AgentShowCase>> Agents;

 protected:
  std::vector<engine::Ref<AgentShowCase>>& ShowCaseList() override { return Agents; }
  CharacterUpgradeView<AgentFaction>* Upgrade() const override { return agentUpgradeView.get(); }
  AgentMenuLink* LinkedMenu() const override;
};
