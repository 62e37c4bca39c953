/*
 * Writes the current profile's cash into a text label, and does nothing when the profile or the
 * label is missing.
 */
#include "menus/BankUpdater.h"

#include <string>

#include "core/Player.h"
#include "engine/Reflection.h"
#include "engine/ui/Graphic.h"

ENGINE_COMPONENT(BankUpdater) {
  FIELD(bankText);
  METHOD(RefreshBank);
}

void BankUpdater::RefreshBank() {
  Player* player = Player::instance.get();
  engine::Text* label = bankText.get();
  if (player && label) label->text = std::to_string(player->data.playerData.cash);
}
