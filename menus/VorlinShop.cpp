/*
 * Fits the Vorlin faction to the shared character shop templates. The flow of buying, choosing and
 * upgrading lives in those bases; the code here supplies what differs: which menu to talk to,
 * which shop is the Instance, and which members are registered for reflection.
 */
#include "menus/VorlinShop.h"

#include "core/SaveRecordsIO.h"
#include "engine/Reflection.h"
#include "engine/ui/UIEvent.h"

namespace {
// A link set on the component wins. Otherwise the menu is looked up again on each call and not
// stored, so one that wakes later is still found.
VorlinMenuLink* LinkOr(const InterfaceRef<VorlinMenuLink>& link) {
  return link ? link.get() : FactionMenuLinks::VorlinMenu();
}
}  // namespace

VorlinMenuLink* VorlinUpgradeView::LinkedMenu() const { return LinkOr(vorlinMenuManager); }
VorlinMenuLink* VorlinShopManager::LinkedMenu() const { return LinkOr(vorlinMenuManager); }
VorlinMenuLink* VorlinInventoryView::LinkedMenu() const { return LinkOr(vorlinMenuManager); }

void VorlinShopManager::Awake() {
  // Registered before the base Awake runs, so code called from there already finds Instance. A
  // further shop does not replace a live one but still gets its base setup.
  if (!Instance) Instance = this;
  CharacterShopManager::Awake();
}

ENGINE_COMPONENT(VorlinShowCase) {
  INHERITED_FIELD(playerName);
  INHERITED_FIELD(viewName);
  INHERITED_FIELD(Damage);
  INHERITED_FIELD(Health);
  INHERITED_FIELD(Level);
  INHERITED_FIELD(saveid);
  METHOD(InitCurrentChar);
}

ENGINE_COMPONENT(VorlinShopView) {
  INHERITED_FIELD(ShopItems);
  METHOD(Init);
  METHOD(Close);
}

ENGINE_COMPONENT(VorlinShopManager) {
  // INHERITED_FIELD is used for members that come from the shared base, FIELD for those
  // VorlinShopManager declares itself.
  INHERITED_FIELD(currentIndex);
  INHERITED_FIELD(characters);
  INHERITED_FIELD(catalogue);
  FIELD(playerHasThatVorlin);
  FIELD(vorlinMenuManager);
  FIELD(vorlinShopView);
  METHOD(FirstInit);
  METHOD(SpawnCharacter);
}
// BuyVorlin and GiveVorlin take an int argument and are registered outside the component block.
UI_METHOD(VorlinShopManager, BuyVorlin);
UI_METHOD(VorlinShopManager, GiveVorlin);

ENGINE_COMPONENT(VorlinInventoryView) {
  INHERITED_FIELD(ShopItems);
  FIELD(vorlinUpgradeView);
  FIELD(vorlinMenuManager);
  FIELD(Vorlinsts);
  INHERITED_FIELD(panelUpgrade);
  INHERITED_FIELD(panelInventory);
  METHOD(Init);
  METHOD(Close);
}
UI_METHOD(VorlinInventoryView, OpenUpgrade);

ENGINE_COMPONENT(VorlinUpgradeView) {
  FIELD(vorlinMenuManager);
  FIELD(vorlinname);
  INHERITED_FIELD(price);
  INHERITED_FIELD(damage);
  INHERITED_FIELD(health);
  INHERITED_FIELD(currentLevel);
  INHERITED_FIELD(playershowcase);
  FIELD(vorlinid);
  INHERITED_FIELD(UpgradePrice);
  INHERITED_FIELD(mainpage);
  INHERITED_FIELD(panelUpgrade);
  INHERITED_FIELD(panelInventory);
  // ChooseVorlin and UpgradeVorlin only forward to Choose and Upgrade in the base, so their
  // behaviour is changed there while the names registered here stay the same.
  METHOD(ChooseVorlin);
  METHOD(UpgradeVorlin);
  METHOD(Back);
  METHOD(Close);
  METHOD(CloseAll);
}
