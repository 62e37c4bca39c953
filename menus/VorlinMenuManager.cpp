/*
 * Connects the Vorlin showcases to the player's selection. Start runs Init, which lets the shop
 * make its grant before the showcase is chosen, so the choice reads the profile as the grant left
 * it. ActivateVorlin then clears the stage and passes the selected roster index to CheckVorlin,
 * which can also be called by itself from the interface.
 */
#include "menus/VorlinMenuManager.h"

#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/ui/UIEvent.h"
#include "menus/BankUpdater.h"
#include "menus/ShowcaseActivation.h"
#include "menus/SpringBackRotation.h"
#include "menus/VorlinShop.h"

ENGINE_COMPONENT(VorlinMenuManager) {
  FIELD(Vorlinsts);
  FIELD(BankUpdater);
  FIELD(currentVorlin);
  FIELD(springBackRotation);
  METHOD(Init);
  METHOD(ActivateVorlin);
  METHOD(UpdateBank);
}
UI_METHOD(VorlinMenuManager, CheckVorlin);

namespace {
const bool linked = [] {
  // Set during static initialization, before a manager exists. The lambda looks Instance up on
  // each call, so the link gives null until one wakes.
  FactionMenuLinks::Vorlin = []() -> VorlinMenuLink* { return VorlinMenuManager::Instance.get(); };
  return true;
}();
}  // namespace

void VorlinMenuManager::Awake() {
  if (!Instance) Instance = this;
}

void VorlinMenuManager::Init() {
  if (VorlinShopManager* shop = VorlinShopManager::Instance.get()) {
    shop->FirstInit();
  } else {
    engine::Log::Error(">>> The Vorlin menu found no Vorlin shop; no first-run grant");
  }
  ActivateVorlin();
}

void VorlinMenuManager::ActivateVorlin() {
  // CheckVorlin only switches showcases on, so the previous one has to be hidden here first.
  ShowcaseActivation::HideAll(Vorlinsts);
  if (Player* player = Player::instance.get()) CheckVorlin(player->data.currentVorlin);
}

void VorlinMenuManager::CheckVorlin(int vorlinid) {
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error(">>> The Vorlin menu has no profile to show a showcase from");
    return;
  }
  ShowcaseActivation::Check(vorlinid, player->data.VorlinData, Vorlinsts, currentVorlin, springBackRotation.get(),
                            "Vorlin");
}

void VorlinMenuManager::UpdateBank() {
  for (const auto& label : BankUpdater) {
    // The leading :: is needed because the member BankUpdater hides the class of the same name.
    if (::BankUpdater* b = label.get()) b->RefreshBank();
  }
}
