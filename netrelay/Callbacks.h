#pragma once
// The notices of the multiplayer service. A receiver overrides what it needs;
// every notice arrives on the main thread from the client's per-frame step, and
// only while the client's incoming queue runs.
//
// Scene components receive them by deriving from NetworkBehaviour: it registers
// with the process's client while it is enabled (a component that overrides
// OnEnable or OnDisable calls the base's).

#include <string>
#include <vector>

#include "engine/Component.h"
#include "netrelay/Types.h"

namespace netrelay {

class Callbacks {
 public:
  virtual ~Callbacks() = default;

  // connection
  virtual void OnConnectedToMaster() {}  // greeted by the server; also after every room left
  virtual void OnDisconnected(DisconnectCause cause) {}
  virtual void OnRegionListReceived(const std::vector<std::string>& regions) {}

  // lobby
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) {}  // the whole list, after every lobby join too
  virtual void OnLobbyStatisticsUpdate(const std::vector<LobbyStatistics>& lobbies) {}

  // matchmaking
  virtual void OnCreatedRoom() {}  // comes before OnJoinedRoom
  virtual void OnCreateRoomFailed(int code, const std::string& message) {}
  virtual void OnJoinedRoom() {}   // also after a rejoin
  virtual void OnJoinRoomFailed(int code, const std::string& message) {}  // join by name or rejoin
  virtual void OnJoinRandomFailed(int code, const std::string& message) {}
  virtual void OnLeftRoom() {}     // before OnDisconnected when the connection is lost in a room

  // in the room
  virtual void OnPlayerEnteredRoom(const Player& player) {}  // a new player, or one back from a drop
  virtual void OnPlayerLeftRoom(const Player& player) {}     // isInactive: dropped, may come back
  virtual void OnMasterClientSwitched(const Player& newMaster) {}
  virtual void OnRoomPropertiesUpdate(const Properties& changed) {}
  virtual void OnPlayerPropertiesUpdate(const Player& player) {}  // a nickname changed
};

class Client;

// A scene component that receives the notices while enabled.
class NetworkBehaviour : public engine::Component, public Callbacks {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace netrelay
