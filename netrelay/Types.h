#pragma once
// What the game sees of the multiplayer service: players, rooms, room options,
// lobby statistics, the room list, failure codes and disconnect causes.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "netrelay/Value.h"

namespace netrelay {

// Who receives a remote call.
enum class RpcTarget : uint8_t {
  Others = 0,        // everybody in the room but the sender
  All = 1,           // everybody, the sender too (through the server, in its order)
  MasterClient = 2,  // the master client only (the sender too when it is the master)
  Player = 3,        // one player, by actor number
};

enum class MatchingMode : uint8_t {
  FillRoom = 0,  // the oldest room that fits
  Random = 1,    // any room that fits
};

enum class DisconnectCause {
  None,
  ClientDisconnect,  // this client asked to disconnect
  ServerDisconnect,  // the server closed the connection (shut down or refused)
  ConnectionLost,    // the connection dropped (time-out)
  ConnectFailed,     // no server answered the connect
  ProtocolMismatch,  // the server speaks another protocol version
  AppVersionMismatch,  // the server plays another version of the game
  OverBudget,          // the server ended the connection: far more traffic than a client may send
};
// The service's name for a cause, as log lines show it ("ConnectionLost").
const char* ToString(DisconnectCause cause);

// Failure codes of join, random join, create and rejoin.
namespace ErrorCode {
constexpr int Ok = 0;
constexpr int InvalidOperation = -2;  // not allowed in this state (already in a room, not connected...)
constexpr int InvalidArguments = -6;
constexpr int AppVersionMismatch = 32750;  // greeting: the server plays another version of the game
constexpr int LimitReached = 32751;        // the server's or the client's limit (rooms, lobbies, sizes, memory)
constexpr int RejoinRefused = 32753;  // no player of that number in the room, or a wrong rejoin token
constexpr int NoMatchFound = 32754;   // random join: no open, visible room with room and matching properties
constexpr int RoomNameTaken = 32755;  // create: a room of that name exists (in any lobby)
constexpr int RoomClosed = 32756;
constexpr int RoomFull = 32757;
constexpr int RoomNotFound = 32758;   // join by name: no room of that name
}  // namespace ErrorCode

struct RoomOptions {
  int maxPlayers = 0;          // 0: no limit (the server's own cap applies)
  bool isVisible = true;       // listed in its lobby's room list and found by random joins
  bool isOpen = true;          // others may join
  int playerTtlMs = 0;         // a dropped player stays inactive this long and may rejoin
  int emptyRoomTtlMs = 0;      // an empty room lives on this long
  bool cleanupCacheOnLeave = true;  // a player's networked creations go when it leaves for good
  bool publishUserId = false;  // other players see this player's user id
  Properties customRoomProperties;
  std::vector<std::string> customRoomPropertiesForLobby;  // keys shown in the room list

  // The custom properties the room list shows: those of the listed keys the room holds.
  Properties LobbyProperties() const;
};

struct Player {
  int actorNumber = 0;  // 0: no player
  std::string nickname;
  std::string userId;   // empty unless the room publishes user ids (or it is the local player)
  bool isInactive = false;  // dropped, may still rejoin within the room's player time to live
  bool isLocal = false;
  bool isMasterClient = false;
  explicit operator bool() const { return actorNumber != 0; }
};

// One room of a lobby's room list.
struct RoomInfo {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  Properties customProperties;  // only the properties listed for the lobby
};

struct LobbyStatistics {
  std::string name;  // "" is the default lobby
  int playerCount = 0;  // players in the lobby and in its rooms
  int roomCount = 0;
};

// The room this client is in.
struct Room {
  std::string name;
  std::string lobby;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  int playerTtlMs = 0;
  int emptyRoomTtlMs = 0;
  bool cleanupCacheOnLeave = true;
  bool publishUserId = false;
  Properties customProperties;
  std::vector<std::string> propertiesListedInLobby;
  std::map<int, Player> players;  // the player table, by actor number (inactive players too)
  int masterClientId = 0;

  // Active players (the room's player count as the service reports it).
  int PlayerCount() const;
  const Player* GetPlayer(int actorNumber) const;
  // A property when present.
  const Value* Property(const std::string& key) const;
};

}  // namespace netrelay

namespace netrelay {

// What a handler learns about the message it handles.
struct MessageInfo {
  Player sender;   // the sender's player record, stamped by the server
  int viewId = 0;  // the view the call or state came through
  // The sender's round trip to the server in ms as the server measures it
  // (remote calls only; -1 when unknown).
  int senderRoundTripMs = -1;
};

}  // namespace netrelay
