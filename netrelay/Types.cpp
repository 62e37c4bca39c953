/*
 * Names disconnect causes for logs and answers lookups on a room's options, players and
 * properties. The lookups read the maps held by the struct and change nothing; those for one
 * player or property return a pointer into the map.
 */
#include "netrelay/Types.h"

namespace netrelay {

const char* ToString(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::ClientDisconnect: return "ClientDisconnect";
    case DisconnectCause::ServerDisconnect: return "ServerDisconnect";
    case DisconnectCause::ConnectionLost: return "ConnectionLost";
    case DisconnectCause::ConnectFailed: return "ConnectFailed";
    case DisconnectCause::ProtocolMismatch: return "ProtocolMismatch";
    case DisconnectCause::AppVersionMismatch: return "AppVersionMismatch";
    case DisconnectCause::OverBudget: return "OverBudget";
    case DisconnectCause::TooFarBehind: return "TooFarBehind";
  }
  return "Unknown";
}

// Copies the listed properties. A listed key without a property is skipped, and a key listed twice
// still gives one entry because a map insert ignores duplicates.
Properties RoomOptions::LobbyProperties() const {
  Properties listed;
  for (auto& key : customRoomPropertiesForLobby) {
    auto it = customRoomProperties.find(key);
    if (it != customRoomProperties.end()) listed.insert(*it);
  }
  return listed;
}

int Room::PlayerCount() const {
  int n = 0;
  for (auto& [actor, p] : players) {
    if (!p.isInactive) ++n;
  }
  return n;
}

// The pointer stays valid until that player's entry is erased.
const Player* Room::GetPlayer(int actorNumber) const {
  auto it = players.find(actorNumber);
  return it == players.end() ? nullptr : &it->second;
}

const Value* Room::Property(const std::string& key) const {
  auto it = customProperties.find(key);
  return it == customProperties.end() ? nullptr : &it->second;
}

}  // namespace netrelay
