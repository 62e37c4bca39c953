#pragma once
// Small helpers of the menu shops: the live profile, coin gains and payments,
// and the data documents (assets/resources/Data/...) that hold the catalogues,
// prices, gift links, promo codes and the pass settings.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Gains.h"
#include "engine/Log.h"

class Player;

namespace MenuCommon {

// Player.instance, or null with an error line naming the caller.
Player* Profile(const char* who);

// Adds a gain (coins, boosters, keys, points); the sum stays within the int range.
using Gains::AddCapped;

// Player.TryToBuy for a price that comes from data: a negative price is
// refused with an error line (it would otherwise pay the player). The goods
// reach the file in the same write as the payment; `onSaved` runs once the
// file holds the purchase.
bool TryToBuy(Player& player, int price, const char* what, const std::function<std::function<void()>()>& goods,
              std::function<void()> onSaved = nullptr);

// A data document by resource path; null (with an error line naming the owner)
// when the path is empty, unsafe, missing or not JSON.
nlohmann::json LoadData(const std::string& path, const char* owner);

// Member `key` of a data document into `out`. A missing member leaves `out`
// unchanged; a malformed one is logged and leaves it unchanged too.
template <class T>
bool ReadMember(const nlohmann::json& doc, const char* key, T& out, const std::string& path) {
  if (!doc.is_object() || !doc.contains(key)) return false;
  try {
    T value = doc.at(key).template get<T>();
    out = std::move(value);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(">>> Data " + path + ": member '" + key + "' is malformed (" + e.what() + ")");
    return false;
  }
}

}  // namespace MenuCommon
