/*
 * Builds the name and options for a new room, reads the world number back out of the current
 * lobby's name, and lower-cases room names. The functions keep no state of their own; only the
 * world lookup depends on the network client, so its answer changes with the lobby.
 */
#include "online/RoomNetHelper.h"

#include <cctype>
#include <charconv>

#include "engine/Log.h"
#include "engine/Random.h"
#include "netrelay/Network.h"

std::string RoomNetHelper::GenerateRoomName() {
  std::string name;
  name.reserve(RoomNameLength);
  for (int i = 0; i < RoomNameLength; ++i) {
    if (engine::Random::Range(0.f, 1.f) > 0.5f) {
      name.push_back(static_cast<char>('a' + engine::Random::Range(0, 26)));
    } else {
      name.push_back(static_cast<char>('0' + engine::Random::Range(0, 10)));
    }
  }
  return name;
}

netrelay::RoomOptions RoomNetHelper::GetRoomOptions(GameSceneType map, const MapPreferences& prefs) {
  bool openWorld = prefs.GameMode == GameModeType::OpenWorld;
  netrelay::RoomOptions o;
  o.maxPlayers = openWorld ? GameConstants::MaxPlayersInOpenWorldMap : prefs.MaxPlayersOnMap;
  o.isVisible = openWorld ? true : prefs.IsPublicRoom;
  o.playerTtlMs = PlayerTtlMs;
  o.cleanupCacheOnLeave = false;
  o.publishUserId = true;
  o.customRoomProperties = {
      {GameConstants::MapPropRoomKey, netrelay::Value(static_cast<uint8_t>(static_cast<int>(map)))},
      {GameConstants::GameModePropRoomKey, netrelay::Value(static_cast<uint8_t>(static_cast<int>(prefs.GameMode)))},
  };
  o.customRoomPropertiesForLobby = {GameConstants::MapPropRoomKey, GameConstants::GameModePropRoomKey};
  return o;
}

int RoomNetHelper::GetCurrentWorldIndex() {
  std::optional<std::string> lobby = netrelay::Network::CurrentLobby();
  if (!lobby) return -1;
  // Parsing starts after the first underscore and has to use up the whole rest of the name.
  // "world_12" gives 12, while "world_12b", "world_1_2", a bare "world_" and a number too large
  // for an int all give -1.
  size_t underscore = lobby->find('_');
  int index = -1;
  if (underscore != std::string::npos) {
    const char* first = lobby->data() + underscore + 1;
    const char* last = lobby->data() + lobby->size();
    auto [end, error] = std::from_chars(first, last, index);
    if (error != std::errc() || end != last || first == last) index = -1;
  }
  if (index < 0) engine::Log::Warning(">>> The lobby '" + *lobby + "' has no world index");
  return index;
}

std::string RoomNetHelper::ToLowerInvariant(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    // Plain ASCII arithmetic keeps the result independent of the locale, so two clients turn the
    // same typed name into the same room name; bytes outside A to Z pass through.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}
