/*
 * Gives the menu shops a profile lookup, a price check and data loading that report failure as
 * null or false, which callers must test.
 */
#include "menus/MenuCommon.h"

#include "core/Player.h"
#include "engine/Resources.h"

namespace MenuCommon {

Player* Profile(const char* who) {
  Player* p = Player::instance.get();
  if (!p) engine::Log::Error(std::string(">>> ") + who + ": no player profile");
  return p;
}

bool TryToBuy(Player& player, int price, const char* what, const std::function<std::function<void()>()>& goods,
              std::function<void()> onSaved) {
  // A price of 0 passes; a lower one stops here, before goods or onSaved can run.
  if (price < 0) {
    engine::Log::Error(std::string(">>> ") + what + ": the price " + std::to_string(price) +
                       " is negative; nothing is bought");
    return false;
  }
  return player.TryToBuy(price, goods, std::move(onSaved));
}

nlohmann::json LoadData(const std::string& path, const char* owner) {
  // An empty path means no document is set, so null comes back without a log line.
  if (path.empty()) return nullptr;
  nlohmann::json doc = engine::Resources::LoadData(path);
  if (doc.is_null()) {
    engine::Log::Error(std::string(">>> ") + owner + ": the data document '" + path +
                       "' is missing or unreadable; the scene's values stay");
  }
  return doc;
}

}  // namespace MenuCommon
