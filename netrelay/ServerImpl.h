#pragma once
// Inside of the relay server. A node is one or more workers, each with its own
// ENet host on its own port (the first on the node's port, the next ones on
// the ports after it) and its own rooms; the directory they share holds the
// rooms' names and places, the lobbies and their statistics. A client on one
// worker that asks for a room on another is redirected there.
// (Server.cpp: the node, transport, budgets and refusals; ServerLobbies.cpp:
// lobbies, statistics and room lists; ServerRooms.cpp: rooms, matchmaking and
// relaying.)

#include <enet/enet.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

#include "netrelay/Budget.h"
#include "netrelay/Directory.h"
#include "netrelay/Protocol.h"
#include "netrelay/Server.h"

namespace netrelay {

// What one client may still send, and how loudly its refusals are logged.
struct ClientBudget {
  TokenBucket messages, bytes, relay, strikes, logLines;
  uint64_t unlogged = 0;  // refusals not logged since the last line
};

struct ServerConn {
  uint32_t id = 0;
  ENetPeer* peer = nullptr;
  uint32_t address = 0;  // the client's network address (0 for a connection without transport)
  bool local = false;    // a connection without transport (the fuzz target's): what is sent to it goes nowhere
  bool hello = false;
  bool closing = false;  // disconnected by the server; nothing more is handled or sent
  bool asking = false;   // a matchmaking request of it waits for the directory's answer
  std::string nickname;
  std::string userId;
  std::string appVersion;
  bool wantStats = true;
  bool inLobby = false;
  std::string lobby;
  std::string room;  // empty: on the master server
  int actor = 0;
  ClientBudget budget;
  int roomsCreated = 0;   // rooms it created that still exist
  int lobbiesMade = 0;    // lobbies it brought into being that still exist
  size_t memory = 0;      // estimated bytes of its creations that rooms still cache
  // What waits for the next send tick, in order, so that everything for this
  // client leaves together (each packet holds one reference for its place here).
  std::vector<std::pair<uint8_t, ENetPacket*>> outbox;
  size_t handedSinceCheck = 0;  // bytes handed to the transport since what waits for it was last counted

  bool Reachable() const { return (peer || local) && !closing; }
};

struct RoomPlayer {
  int actor = 0;
  std::string nickname;  // unique in the room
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

// A networked creation as the room keeps it for joiners.
struct CachedCreation {
  Creation creation;
  uint32_t creatorConn = 0;
  uint32_t creatorAddress = 0;
  size_t memory = 0;     // estimated bytes held
  size_t wireBytes = 0;  // bytes in a joiner's answer
};

struct ServerRoom {
  std::string name;
  std::string lobby;
  RoomOptions options;
  uint64_t order = 0;  // creation order
  uint32_t createdBy = 0;  // the connection that created it
  uint32_t creatorAddress = 0;
  std::map<int, RoomPlayer> players;
  int active = 0;  // players with a connection
  int nextActor = 1;
  int master = 0;
  std::vector<CachedCreation> cache;
  size_t cacheWireBytes = 0;
  size_t cacheMemory = 0;
  size_t propertyMemory = 0;
  std::map<int, ViewEntry> views;
  // The created ids 1000 to 32767 have space for 1588 whole blocks of 20.
  std::vector<int> blockOwner;  // actor holding each view-id block, 0 when free
  std::string level;
  uint64_t emptySince = 0;

  bool IsFull() const;  // inactive players keep their place
  int Controller(int viewId) const;
  size_t Memory() const { return cacheMemory + propertyMemory; }
};

struct Worker : Mailbox {
  Worker(const ServerOptions& o, Directory& d, int i) : options(o), dir(d), index(i) {}
  ~Worker() override;
  ServerOptions options;
  Directory& dir;
  int index = 0;  // this worker's place among the node's workers
  std::mutex mutex;  // held while the worker runs a pass, and by the queries of other threads
  const ServerLimits& limits() const { return options.limits; }
  ENetHost* host = nullptr;
  int boundPort = 0;
  std::function<uint64_t()> clock;
  std::function<int(const ServerClientInfo&)> roundTripSource;
  std::mt19937_64 rng;
  uint32_t nextConnId = 1;
  std::map<uint32_t, ServerConn> conns;
  std::map<std::string, ServerRoom> rooms;  // the rooms this worker hosts
  std::map<std::string, std::set<uint32_t>> lobbyMembers;  // its connections in each lobby
  std::set<std::string> expiring;  // rooms with inactive players, or empty
  std::atomic<size_t>& memory{dir.memory};  // estimated bytes all rooms of the node hold
  TokenBucket logLines;            // refusal lines of the whole server
  uint64_t unloggedOverall = 0;
  uint64_t sentStatsVersion = 0;
  std::map<std::string, uint64_t> sentListVersion;  // the room list each lobby of members last got
  uint64_t nextListsAt = 0;
  uint64_t dropped = 0;
  uint64_t relayed = 0;
  std::vector<uint32_t> waitingToSend;  // connections whose outbox holds something
  uint64_t nextSendAtMs = 0;            // the next send tick
  std::deque<std::pair<uint64_t, uint32_t>> awaitingHello;  // connections by when they came, until they greet
  // Handshakes under way on the host, by address (counted afresh every watch).
  std::unordered_map<uint32_t, int> handshakes;
  uint64_t ignoredHandshakes = 0;  // connection requests over an address's share, not yet logged
  uint64_t nextHandshakeWatchMs = 0;
  bool handshakesUnderWay = false;  // requests came in, or the last watch found handshakes
  // The directory's answers, handled in this worker's next pass (a wake-up
  // event ends its wait for the network).
  std::mutex mailMutex;
  std::vector<std::function<void()>> mail;
  int wakeFd = -1;

  void Post(std::function<void()> answer) override;
  void HandleMail();

  uint64_t Now() const { return clock(); }
  // A client as the directory knows it (for the lobbies it brought into being).
  uint64_t MakerKey(const ServerConn& c) const { return (static_cast<uint64_t>(index + 1) << 32) | c.id; }

  bool Start();
  void Stop();
  void Pass(int timeoutMs);
  // How long a worker of its own may wait for the network before it has
  // something to do (a send tick, a list interval, a time to live).
  int IdleWaitMs();

  // the entry port (Server.cpp)
  // A connection request (the transport's, before any peer exists) from an
  // address that has its share of handshakes under way is ignored.
  static int InterceptDatagram(ENetHost* host, ENetEvent* event);
  bool AdmitDatagram();
  // Counts the handshakes under way and gives them the short time they may take.
  void WatchHandshakes();
  void DropUngreeted();
  // Ends a connection at once with a line at the server's limited rate: for
  // strangers, whose lines share the server's budget.
  void Turn(ENetPeer* peer, const std::string& line);
  void StrangerLine(const std::string& line);

  // transport, budgets, refusals (Server.cpp)
  void OnConnect(ENetEvent& e);
  void OnDisconnect(ENetEvent& e);
  void OnReceive(ENetEvent& e);
  ServerConn& AddConn(ENetPeer* peer);
  void DropConn(uint32_t id);
  void OnMessage(ServerConn& c, const uint8_t* data, size_t size);
  bool Admit(ServerConn& c, size_t bytes);
  // Ends the connection with a reason the client is told first (one log line, always).
  void Disconnect(ServerConn& c, uint32_t reason, Msg request, int code, const std::string& message);
  // The same without the line, for a caller that has logged it as a refusal.
  void EndConnection(ServerConn& c, uint32_t reason, Msg request, int code, const std::string& message);
  // One refusal: counted, logged at a limited rate. A refused request is also
  // answered with a Refused notice.
  void Refusal(ServerConn& c, const std::string& reason);
  void Refuse(ServerConn& c, Msg request, int code, const std::string& message);
  // The Refused notice alone: which request, its error code and why.
  void SendRefused(ServerConn& c, Msg request, int code, const std::string& message);
  // A relayed message of this many bytes to n receivers: within what a
  // message may hold, and within the relay budget (else refused, with a notice).
  bool AdmitRelay(ServerConn& c, Msg request, const std::string& what, size_t bytes, size_t receivers);
  // Everything for a client goes through its outbox: at once without a send
  // tick, else at the next tick.
  void Send(ServerConn& c, MessageWriter& m, uint8_t channel = kChannelReliable);
  void SendBytes(ServerConn& c, uint8_t channel, const std::vector<uint8_t>& bytes);
  // An answer a request asked for (a room list, the statistics, a room's
  // state): its bytes count in the asker's byte budget, as if it had sent them.
  void Answer(ServerConn& c, const std::vector<uint8_t>& bytes);
  void SendToMany(const std::vector<ServerConn*>& to, uint8_t channel, const std::vector<uint8_t>& bytes);
  void Deliver(ServerConn& c, uint8_t channel, ENetPacket* packet);
  // Hands a packet to the transport; now and then counts what waits for the
  // client there, and past the limit ends the connection.
  void Hand(ServerConn& c, uint8_t channel, ENetPacket* packet);
  void FlushOutbox(ServerConn& c);
  void DropOutbox(ServerConn& c);
  // Hands every outbox to the transport when the tick is due (or forced).
  void SendTick(bool force);
  ServerConn* Conn(uint32_t id);
  bool Handle(ServerConn& c, uint8_t type, Reader& r);
  int RoundTripOf(const ServerConn& c) const;
  ServerClientInfo InfoOf(const ServerConn& c) const;

  // lobbies (ServerLobbies.cpp)
  void SetLobbyMembership(ServerConn& c, bool inLobby, const std::string& name = "");
  void AddRoomPlayers(ServerRoom& room, int delta);
  // Tells the directory what a room list and matchmaking need of the room:
  // all of it, or how many are in it now.
  void Publish(const ServerRoom& room);
  void PublishCounts(const ServerRoom& room);
  DirectoryRoom EntryOf(const std::string& name, const std::string& lobby, const RoomOptions& o, int active,
                        int players) const;
  std::vector<uint8_t> StatsMessage();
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

  // rooms (ServerRooms.cpp)
  ServerRoom* RoomOf(ServerConn& c);
  // A matchmaking request while another of the client's waits for the
  // directory is refused (true).
  bool Busy(ServerConn& c, JoinOp op);
  // The answer to a create, once the directory has placed the room.
  void Placed(uint32_t conn, uint32_t address, const std::string& name, const std::string& lobby, RoomOptions o,
              const Placement& p);
  // A join or rejoin of a room this worker does not hold: sent where the room is, or refused.
  void FindElsewhere(ServerConn& c, JoinOp op, const std::string& name);
  // A random join, with the rooms other nodes made since their last heartbeat.
  void JoinRandomAmong(ServerConn& c, const std::string& lobby, const RandomJoin& ask,
                       const FreshRooms& fresh);
  // Sends the client to where the room lives, to ask there again.
  void Redirect(ServerConn& c, JoinOp op, const RoomPlace& place, const std::string& room);
  bool IsHere(const RoomPlace& place) const { return !place.remote() && place.worker == index; }
  void JoinFailed(ServerConn& c, JoinOp op, int code, const std::string& message);
  // Properties a room may hold: within the size limits, and within the memory
  // the room and the server may still take (the room's present properties
  // freed). Empty when they may; else why not.
  std::string CheckProperties(const RoomOptions& o, const ServerRoom* room) const;
  void EnterRoom(ServerConn& c, ServerRoom& room, JoinOp op);
  void SendJoinedRoom(ServerConn& c, ServerRoom& room, int actor, JoinOp op);
  // A rejoin with the right token while the server still holds the player's
  // old connection as active (a loss it has not noticed yet, such as an outage
  // of the network or of the server): the new connection takes the player
  // over, the old one is closed without a word, and the room sees no change
  // (the actor, its objects and its avatar stay).
  void TakeOver(ServerConn& c, ServerRoom& room, RoomPlayer& p);
  // A player leaves: for good, or as an inactive player that may rejoin.
  void RemovePlayer(ServerRoom& room, int actor, bool becomeInactive);
  void CloseRoom(const std::string& name);
  void ElectMaster(ServerRoom& room);
  void SetMaster(ServerRoom& room, int actor);
  // A nickname no other player of the room holds: the wanted one, or it with
  // " (2)", " (3)"... so that nobody speaks under another player's name.
  std::string UniqueNickname(const ServerRoom& room, const std::string& wanted, int actor) const;
  int AllocateBlock(ServerRoom& room, int actor);
  void FreeBlocksOfDeparted(ServerRoom& room);
  void DestroyCreation(ServerRoom& room, size_t index, int sender);
  void SetPropertyMemory(ServerRoom& room, size_t bytes);
  std::vector<ServerConn*> Peers(const ServerRoom& room, int except = 0);
  ServerConn* PeerOf(const ServerRoom& room, int actor);
  PlayerWire WireOf(const ServerRoom& room, const RoomPlayer& p, bool forSelf) const;
  void RoomChangedBroadcast(ServerRoom& room, const Properties& changed);
};

struct Server::Impl {
  ServerOptions options;
  std::unique_ptr<Directory> dir;
  std::vector<std::unique_ptr<Worker>> workers;
  std::vector<std::thread> threads;  // one a worker when there are several
  std::atomic<bool> stopping{false};
  std::function<uint64_t()> clock;
  std::function<int(const ServerClientInfo&)> roundTripSource;
  Worker* first() const { return workers.empty() ? nullptr : workers.front().get(); }
  template <class F>
  void EachWorker(F f) const {
    for (auto& w : workers) {
      std::lock_guard lock(w->mutex);
      f(*w);
    }
  }
};

}  // namespace netrelay
