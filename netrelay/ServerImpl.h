/*
 * Holds the relay server's whole state and declares the steps that work on it. Connections are
 * keyed by id, rooms by name and players by actor number, and the records refer to each other by
 * these keys instead of pointers. A connection names its room and actor while the room's player
 * names the connection, so both sides must change together when a player enters, leaves or goes
 * inactive. The transport half finds the connection for an event and hands the request to a
 * handler, which works on the rooms and queues the replies.
 */
#pragma once
// Inside of the relay server (Server.cpp: transport and message checks;
// ServerRooms.cpp: lobbies, rooms and relaying).

#include <enet/enet.h>

#include <map>
#include <random>
#include <set>

#include "netrelay/Protocol.h"
#include "netrelay/Server.h"

namespace netrelay {

struct ServerConn {
  // Also stored in the peer's data pointer, which is how an event finds this record.
  uint32_t id = 0;
  ENetPeer* peer = nullptr;
  // Set by the first valid greeting; until then any other message is dropped as bad.
  bool hello = false;
  std::string nickname;
  std::string userId;
  std::string appVersion;
  bool wantStats = true;
  bool inLobby = false;
  std::string lobby;
  std::string room;  // empty: on the master server
  // Means something only together with room, since each room numbers its own actors.
  int actor = 0;
  int badMessages = 0;
};

struct RoomPlayer {
  int actor = 0;
  std::string nickname;
  std::string userId;
  uint32_t conn = 0;  // 0 while inactive
  uint64_t inactiveSince = 0;
  uint64_t token = 0;
};

struct ViewEntry {
  int creator = 0;
  int owner = 0;  // 0: the master client controls it
  bool scene = false;
};

struct ServerRoom {
  std::string name;
  std::string lobby;
  RoomOptions options;
  uint64_t order = 0;  // creation order
  std::map<int, RoomPlayer> players;
  // Starts at 1, which leaves 0 free to mean no actor, as in ViewEntry::owner and blockOwner.
  int nextActor = 1;
  int master = 0;
  std::vector<Creation> cache;
  std::map<int, ViewEntry> views;
  // The created ids 1000 to 32767 have space for 1588 whole blocks of 20.
  std::vector<int> blockOwner;  // actor holding each view-id block, 0 when free
  std::string level;
  uint64_t emptySince = 0;

  int ActiveCount() const;
  bool IsFull() const;  // inactive players keep their place
  int Controller(int viewId) const;
};

struct Server::Impl {
  ServerOptions options;
  ENetHost* host = nullptr;
  int boundPort = 0;
  // Must never be empty, because Now() calls it unchecked; the Server constructor and SetClock see
  // to that.
  std::function<uint64_t()> clock;
  std::mt19937_64 rng;
  // Starts at 1, because 0 marks an inactive player in RoomPlayer::conn and is what a peer without
  // a record reads as.
  uint32_t nextConnId = 1;
  uint64_t nextRoomOrder = 1;
  // A map keeps its elements in place, so a ServerConn reference survives other clients coming and
  // going, but not the erase of its own entry.
  std::map<uint32_t, ServerConn> conns;
  std::map<std::string, ServerRoom> rooms;
  std::vector<std::string> lobbyOrder;  // lobbies in the order they first appeared
  // Marks a change for later sending, so several changes within one Service pass can share one
  // update.
  bool statsDirty = false;
  std::set<std::string> roomListDirty;
  uint64_t dropped = 0;
  uint64_t relayed = 0;

  uint64_t Now() const { return clock(); }

  // transport (Server.cpp)
  void OnConnect(ENetEvent& e);
  void OnDisconnect(ENetEvent& e);
  void OnReceive(ENetEvent& e);
  void Bad(ServerConn& c, const std::string& reason);
  // The default channel is ordered, so replies sent on it arrive in the order they were sent.
  void Send(ServerConn& c, MessageWriter& m, uint8_t channel = kChannelReliable);
  void Refuse(ServerConn& c, Msg request, int code, const std::string& message);
  ServerConn* Conn(uint32_t id);
  // False means the message is bad: OnReceive then counts it and logs the reader's error as the
  // reason.
  bool Handle(ServerConn& c, uint8_t type, Reader& r);

  // lobbies (ServerRooms.cpp)
  void NoteLobby(const std::string& name);
  std::vector<LobbyStatistics> Stats() const;
  void SendStats(ServerConn& c);
  void SendRoomList(ServerConn& c);
  void Broadcasts();
  void Housekeeping();

  // requests
  bool OnHello(ServerConn& c, Reader& r);
  bool OnJoinLobby(ServerConn& c, Reader& r);
  bool OnLeaveLobby(ServerConn& c, Reader& r);
  bool OnJoinRandom(ServerConn& c, Reader& r);
  bool OnJoinRoom(ServerConn& c, Reader& r);
  bool OnCreateRoom(ServerConn& c, Reader& r);
  bool OnRejoin(ServerConn& c, Reader& r);
  bool OnLeaveRoom(ServerConn& c, Reader& r);
  bool OnSetNickname(ServerConn& c, Reader& r);
  bool OnSetMaster(ServerConn& c, Reader& r);
  bool OnSetRoomProperties(ServerConn& c, Reader& r);
  bool OnSetRoomFlags(ServerConn& c, Reader& r);
  bool OnRequestViewIds(ServerConn& c, Reader& r);
  bool OnInstantiate(ServerConn& c, Reader& r);
  bool OnDestroy(ServerConn& c, Reader& r);
  bool OnTransferOwnership(ServerConn& c, Reader& r);
  bool OnRpc(ServerConn& c, Reader& r);
  bool OnSerialize(ServerConn& c, Reader& r);
  bool OnVoice(ServerConn& c, Reader& r);
  bool OnSetLevel(ServerConn& c, Reader& r);
  bool OnPing(ServerConn& c, Reader& r);

  // rooms
  ServerRoom* RoomOf(ServerConn& c);
  void JoinFailed(ServerConn& c, JoinOp op, int code, const std::string& message);
  void EnterRoom(ServerConn& c, ServerRoom& room, JoinOp op);
  void SendJoinedRoom(ServerConn& c, ServerRoom& room, int actor, JoinOp op);
  // A player leaves: for good, or as an inactive player that may rejoin.
  void RemovePlayer(ServerRoom& room, int actor, bool becomeInactive);
  void ElectMaster(ServerRoom& room);
  void SetMaster(ServerRoom& room, int actor);
  int AllocateBlock(ServerRoom& room, int actor);
  void FreeBlocksOfDeparted(ServerRoom& room);
  void DestroyCreation(ServerRoom& room, size_t index, int sender);
  // The default of 0 matches no actor, as numbering starts at 1.
  std::vector<ENetPeer*> Peers(const ServerRoom& room, int except = 0) const;
  ENetPeer* PeerOf(const ServerRoom& room, int actor) const;
  PlayerWire WireOf(const ServerRoom& room, const RoomPlayer& p, bool forSelf) const;
  void RoomChangedBroadcast(ServerRoom& room, const Properties& changed);
};

}  // namespace netrelay
