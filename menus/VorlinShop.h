#pragma once
// The Vorlin faction's character shop, showcases, roster and upgrade panels
// (the shared design is in CharacterShopBase.h). Unlike the Agent shop, every
// Vorlin character not owned costs its price (GrantedFree is not honoured).

#include "engine/ui/Graphic.h"
#include "menus/CharacterShopBase.h"

class VorlinShopView : public CharacterShopView<VorlinFaction> {};

class VorlinUpgradeView : public CharacterUpgradeView<VorlinFaction> {
 public:
  InterfaceRef<VorlinMenuLink> vorlinMenuManager;
  engine::Ref<engine::Text> vorlinname;
  int vorlinid = 0;  // the roster index of the showcase being upgraded

  void ChooseVorlin() { Choose(); }
  void UpgradeVorlin() { Upgrade(); }

 protected:
  engine::Ref<engine::Text>& NameLabel() override { return vorlinname; }
  int& RosterId() override { return vorlinid; }
  VorlinMenuLink* LinkedMenu() const override;
};

class VorlinShopManager : public CharacterShopManager<VorlinFaction> {
 public:
  // The first to wake while none is live.
  static inline engine::Ref<VorlinShopManager> Instance;

  bool playerHasThatVorlin = false;  // result of the last owned test
  InterfaceRef<VorlinMenuLink> vorlinMenuManager;
  engine::Ref<VorlinShopView> vorlinShopView;

  void Awake() override;
  bool ReturnOwnVorlin(int index) { return OwnTest(index); }
  void BuyVorlin(int currentIndex) { BuyOrSelect(currentIndex); }
  void GiveVorlin(int vorlinid) { Give(vorlinid); }

 protected:
  bool& OwnedFlag() override { return playerHasThatVorlin; }
  VorlinMenuLink* LinkedMenu() const override;
  CharacterShopView<VorlinFaction>* ShopView() const override { return vorlinShopView.get(); }
};

class VorlinInventoryView : public CharacterInventoryView<VorlinFaction> {
 public:
  engine::Ref<VorlinUpgradeView> vorlinUpgradeView;
  InterfaceRef<VorlinMenuLink> vorlinMenuManager;
  std::vector<engine::Ref<VorlinShowCase>> Vorlinsts;

 protected:
  std::vector<engine::Ref<VorlinShowCase>>& ShowCaseList() override { return Vorlinsts; }
  CharacterUpgradeView<VorlinFaction>* Upgrade() const override { return vorlinUpgradeView.get(); }
  VorlinMenuLink* LinkedMenu() const override;
};
