#pragma once
// What the launcher and the open-world hub share about rooms: the random room
// name, the room options of a map, and the index of the open-world lobby the
// client joined last.

#include <string>

#include "core/GameConstants.h"
#include "core/MapPreferences.h"
#include "netrelay/Types.h"

class RoomNetHelper {
 public:
  static constexpr int RoomNameLength = 8;
  // A dropped player stays in the room, inactive, this long and may rejoin.
  static constexpr int PlayerTtlMs = 10000;

  // 8 characters, each "a".."z" (when a draw in [0, 1] is above 0.5) or "0".."9".
  static std::string GenerateRoomName();
  // A new set of options: 20 players and listed for the open world, otherwise
  // the preferences' limit and visibility; the room properties "map" and
  // "gameMode" as one byte each, both listed in the lobby.
  static netrelay::RoomOptions GetRoomOptions(GameSceneType map, const MapPreferences& prefs);
  // The number after the first "_" of the service's current lobby; -1 when there
  // is no current lobby (or its name has no number there).
  static int GetCurrentWorldIndex();

  // Room names typed by players are used in lower case (ASCII letters; other
  // characters stay as they are).
  static std::string ToLowerInvariant(const std::string& text);
};
