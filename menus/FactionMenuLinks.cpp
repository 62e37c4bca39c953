/*
 * Passes panel and coin-label requests on to whichever faction menu is live, looking the menu up
 * afresh on each call, so no menu pointer is kept between calls.
 */
#include "menus/FactionMenuLinks.h"

#include "core/Player.h"

void FactionMenuLinks::ShowNotMoneyPanel() {
  AgentMenuLink* menu = AgentMenu();
  if (!menu) return;
  if (engine::GameObject* panel = menu->NotMoneyPanel()) panel->SetActive(true);
}

void FactionMenuLinks::UpdateBank(int fraction) {
  if (fraction == 1) {
    if (VorlinMenuLink* menu = VorlinMenu()) menu->UpdateBank();
  } else if (fraction == 0) {
    if (AgentMenuLink* menu = AgentMenu()) menu->UpdateBank();
  }
}

void FactionMenuLinks::UpdateCurrentBank() {
  if (Player* p = Player::instance.get()) UpdateBank(p->data.currentFraction);
}
