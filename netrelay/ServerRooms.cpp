// Lobbies, rooms, matchmaking and relaying of the relay server.

#include <algorithm>

#include "engine/Log.h"
#include "engine/Text.h"
#include "netrelay/Enet.h"
#include "netrelay/ServerImpl.h"

namespace netrelay {

using engine::Cat;
using engine::Log;

namespace {
constexpr size_t kMaxRoomListEntries = 500;
constexpr size_t kMaxRpcArgs = 32;
constexpr size_t kMaxStatesPerMessage = 128;
constexpr size_t kMaxVoiceFrame = 1275;
}  // namespace

// ---------------------------------------------------------------- rooms

int ServerRoom::ActiveCount() const {
  int n = 0;
  for (auto& [a, p] : players) {
    if (p.conn) ++n;
  }
  return n;
}

bool ServerRoom::IsFull() const {
  return options.maxPlayers > 0 && static_cast<int>(players.size()) >= options.maxPlayers;
}

int ServerRoom::Controller(int viewId) const {
  auto it = views.find(viewId);
  int owner = it == views.end() ? 0 : it->second.owner;
  if (owner != 0) {
    auto p = players.find(owner);
    if (p != players.end() && p->second.conn) return owner;
  }
  return master;
}

ServerRoom* Server::Impl::RoomOf(ServerConn& c) {
  if (c.room.empty()) return nullptr;
  auto it = rooms.find(c.room);
  return it == rooms.end() ? nullptr : &it->second;
}

std::vector<ENetPeer*> Server::Impl::Peers(const ServerRoom& room, int except) const {
  std::vector<ENetPeer*> out;
  for (auto& [actor, p] : room.players) {
    if (!p.conn || actor == except) continue;
    auto it = conns.find(p.conn);
    if (it != conns.end() && it->second.peer) out.push_back(it->second.peer);
  }
  return out;
}

ENetPeer* Server::Impl::PeerOf(const ServerRoom& room, int actor) const {
  auto p = room.players.find(actor);
  if (p == room.players.end() || !p->second.conn) return nullptr;
  auto it = conns.find(p->second.conn);
  return it == conns.end() ? nullptr : it->second.peer;
}

PlayerWire Server::Impl::WireOf(const ServerRoom& room, const RoomPlayer& p, bool forSelf) const {
  PlayerWire w;
  w.actor = p.actor;
  w.nickname = p.nickname;
  w.userId = forSelf || room.options.publishUserId ? p.userId : std::string();
  w.inactive = p.conn == 0;
  return w;
}

// ---------------------------------------------------------------- lobbies

void Server::Impl::NoteLobby(const std::string& name) {
  if (std::find(lobbyOrder.begin(), lobbyOrder.end(), name) == lobbyOrder.end()) lobbyOrder.push_back(name);
  statsDirty = true;
}

std::vector<LobbyStatistics> Server::Impl::Stats() const {
  std::vector<LobbyStatistics> out;
  for (const std::string& name : lobbyOrder) {
    LobbyStatistics s;
    s.name = name;
    for (auto& [rn, room] : rooms) {
      if (room.lobby != name) continue;
      ++s.roomCount;
      s.playerCount += room.ActiveCount();
    }
    for (auto& [id, c] : conns) {
      if (c.inLobby && c.room.empty() && c.lobby == name) ++s.playerCount;
    }
    out.push_back(std::move(s));
  }
  return out;
}

void Server::Impl::SendStats(ServerConn& c) {
  auto stats = Stats();
  MessageWriter m(Msg::LobbyStats);
  m.U16(static_cast<uint16_t>(stats.size()));
  for (auto& s : stats) Write(m, s);
  Send(c, m);
}

void Server::Impl::SendRoomList(ServerConn& c) {
  std::vector<const ServerRoom*> listed;
  for (auto& [name, room] : rooms) {
    if (room.lobby == c.lobby && room.options.isVisible) listed.push_back(&room);
  }
  std::sort(listed.begin(), listed.end(), [](auto* a, auto* b) { return a->order < b->order; });
  if (listed.size() > kMaxRoomListEntries) listed.resize(kMaxRoomListEntries);
  MessageWriter m(Msg::RoomList);
  m.Str(c.lobby);
  m.U16(static_cast<uint16_t>(listed.size()));
  for (const ServerRoom* room : listed) {
    RoomInfo info;
    info.name = room->name;
    info.playerCount = room->ActiveCount();
    info.maxPlayers = room->options.maxPlayers;
    info.isOpen = room->options.isOpen;
    for (auto& key : room->options.customRoomPropertiesForLobby) {
      auto it = room->options.customRoomProperties.find(key);
      if (it != room->options.customRoomProperties.end()) info.customProperties.insert(*it);
    }
    Write(m, info);
  }
  Send(c, m);
}

void Server::Impl::Broadcasts() {
  if (statsDirty) {
    statsDirty = false;
    // Lobbies that have neither rooms nor members are forgotten (the default stays).
    std::erase_if(lobbyOrder, [&](const std::string& name) {
      if (name.empty()) return false;
      for (auto& [rn, room] : rooms) {
        if (room.lobby == name) return false;
      }
      for (auto& [id, c] : conns) {
        if (c.inLobby && c.lobby == name) return false;
      }
      return true;
    });
    for (auto& [id, c] : conns) {
      if (c.hello && c.wantStats && c.room.empty()) SendStats(c);
    }
  }
  if (!roomListDirty.empty()) {
    for (auto& [id, c] : conns) {
      if (c.hello && c.inLobby && c.room.empty() && roomListDirty.count(c.lobby)) SendRoomList(c);
    }
    roomListDirty.clear();
  }
}

void Server::Impl::Housekeeping() {
  uint64_t now = Now();
  std::vector<std::string> gone;
  for (auto& [name, room] : rooms) {
    std::vector<int> expired;
    for (auto& [actor, p] : room.players) {
      if (!p.conn && now - p.inactiveSince >= static_cast<uint64_t>(std::max(0, room.options.playerTtlMs)))
        expired.push_back(actor);
    }
    for (int actor : expired) RemovePlayer(room, actor, false);
    if (room.players.empty()) {
      if (room.emptySince == 0) room.emptySince = now ? now : 1;
      if (now - room.emptySince >= static_cast<uint64_t>(room.options.emptyRoomTtlMs)) gone.push_back(name);
    } else {
      room.emptySince = 0;
    }
  }
  for (auto& name : gone) {
    auto it = rooms.find(name);
    roomListDirty.insert(it->second.lobby);
    statsDirty = true;
    Log::Info("NetRelay server: room '" + name + "' closed");
    rooms.erase(it);
  }
}

bool Server::Impl::OnJoinLobby(ServerConn& c, Reader& r) {
  std::string name;
  if (!(ReadName(r, name, "lobby name", true) && r.End())) return false;
  if (!c.room.empty()) {
    Refuse(c, Msg::JoinLobby, ErrorCode::InvalidOperation, "A lobby cannot be joined from inside a room");
    return true;
  }
  if (c.inLobby && c.lobby != name) roomListDirty.insert(c.lobby);
  c.inLobby = true;
  c.lobby = name;
  NoteLobby(name);
  MessageWriter m(Msg::LobbyJoined);
  m.Str(name);
  Send(c, m);
  // Every lobby join gets a room list, also an empty one.
  SendRoomList(c);
  return true;
}

bool Server::Impl::OnLeaveLobby(ServerConn& c, Reader& r) {
  if (!r.End()) return false;
  if (!c.inLobby) {
    Refuse(c, Msg::LeaveLobby, ErrorCode::InvalidOperation, "Not in a lobby");
    return true;
  }
  c.inLobby = false;
  statsDirty = true;
  MessageWriter m(Msg::LobbyLeft);
  Send(c, m);
  return true;
}

// ---------------------------------------------------------------- joining

void Server::Impl::JoinFailed(ServerConn& c, JoinOp op, int code, const std::string& message) {
  MessageWriter m(Msg::JoinFailed);
  m.U8(static_cast<uint8_t>(op));
  m.I32(code);
  m.Str(message);
  Send(c, m);
}

bool Server::Impl::OnJoinRandom(ServerConn& c, Reader& r) {
  std::string lobby;
  Properties expected;
  uint16_t expectedMax;
  uint8_t matching;
  if (!(ReadName(r, lobby, "lobby name", true) && r.Props(expected) && r.U16(expectedMax) && r.U8(matching) && r.End()))
    return false;
  if (matching > static_cast<uint8_t>(MatchingMode::Random)) return r.Fail("unknown matching mode");
  if (!c.room.empty()) {
    JoinFailed(c, JoinOp::JoinRandom, ErrorCode::InvalidOperation, "Already in a room");
    return true;
  }
  std::vector<ServerRoom*> fits;
  for (auto& [name, room] : rooms) {
    if (room.lobby != lobby || !room.options.isOpen || !room.options.isVisible || room.IsFull()) continue;
    if (room.ActiveCount() == 0) continue;  // nobody there to meet
    if (expectedMax != 0 && room.options.maxPlayers != expectedMax) continue;
    bool match = true;
    for (auto& [key, value] : expected) {
      auto it = room.options.customRoomProperties.find(key);
      if (it == room.options.customRoomProperties.end() || !(it->second == value)) {
        match = false;
        break;
      }
    }
    if (match) fits.push_back(&room);
  }
  if (fits.empty()) {
    JoinFailed(c, JoinOp::JoinRandom, ErrorCode::NoMatchFound, "No match found");
    return true;
  }
  std::sort(fits.begin(), fits.end(), [](auto* a, auto* b) { return a->order < b->order; });
  ServerRoom* chosen = fits.front();
  if (static_cast<MatchingMode>(matching) == MatchingMode::Random) {
    chosen = fits[std::uniform_int_distribution<size_t>(0, fits.size() - 1)(rng)];
  }
  EnterRoom(c, *chosen, JoinOp::JoinRandom);
  return true;
}

bool Server::Impl::OnJoinRoom(ServerConn& c, Reader& r) {
  std::string name;
  if (!(ReadName(r, name, "room name") && r.End())) return false;
  if (!c.room.empty()) {
    JoinFailed(c, JoinOp::Join, ErrorCode::InvalidOperation, "Already in a room");
    return true;
  }
  auto it = rooms.find(name);
  if (it == rooms.end()) {
    JoinFailed(c, JoinOp::Join, ErrorCode::RoomNotFound, "Room '" + name + "' does not exist");
  } else if (!it->second.options.isOpen) {
    JoinFailed(c, JoinOp::Join, ErrorCode::RoomClosed, "Room '" + name + "' is closed");
  } else if (it->second.IsFull()) {
    JoinFailed(c, JoinOp::Join, ErrorCode::RoomFull, "Room '" + name + "' is full");
  } else {
    EnterRoom(c, it->second, JoinOp::Join);
  }
  return true;
}

bool Server::Impl::OnCreateRoom(ServerConn& c, Reader& r) {
  std::string name, lobby;
  RoomOptions o;
  if (!(ReadName(r, name, "room name", true) && ReadName(r, lobby, "lobby name", true) && Read(r, o) && r.End()))
    return false;
  if (!c.room.empty()) {
    JoinFailed(c, JoinOp::Create, ErrorCode::InvalidOperation, "Already in a room");
    return true;
  }
  if (name.empty()) {
    do {
      name = Cat("room-", static_cast<long long>(std::uniform_int_distribution<uint32_t>(0, 99999999)(rng)));
    } while (rooms.count(name));
  }
  if (rooms.count(name)) {
    JoinFailed(c, JoinOp::Create, ErrorCode::RoomNameTaken, "A room named '" + name + "' exists already");
    return true;
  }
  if (o.maxPlayers == 0 || o.maxPlayers > options.maxPlayersPerRoom) o.maxPlayers = options.maxPlayersPerRoom;
  if (o.playerTtlMs < 0 || o.playerTtlMs > options.maxPlayerTtlMs) o.playerTtlMs = options.maxPlayerTtlMs;
  if (o.emptyRoomTtlMs > options.maxEmptyRoomTtlMs) o.emptyRoomTtlMs = options.maxEmptyRoomTtlMs;
  ServerRoom& room = rooms[name];
  room.name = name;
  room.lobby = lobby;
  room.options = std::move(o);
  room.order = nextRoomOrder++;
  NoteLobby(lobby);
  Log::Info("NetRelay server: room '" + name + "' created in lobby '" + lobby + "'");
  EnterRoom(c, room, JoinOp::Create);
  return true;
}

void Server::Impl::EnterRoom(ServerConn& c, ServerRoom& room, JoinOp op) {
  if (room.nextActor >= kMaxActorNumber) {
    JoinFailed(c, op, ErrorCode::RoomFull, "Room '" + room.name + "' has run out of actor numbers");
    return;
  }
  RoomPlayer p;
  p.actor = room.nextActor++;
  p.nickname = c.nickname;
  p.userId = c.userId;
  p.conn = c.id;
  p.token = rng() | 1;
  room.players[p.actor] = p;
  c.room = room.name;
  c.actor = p.actor;
  c.inLobby = false;
  room.emptySince = 0;
  if (room.master == 0) room.master = p.actor;
  AllocateBlock(room, p.actor);
  SendJoinedRoom(c, room, p.actor, op);
  MessageWriter m(Msg::PlayerJoined);
  Write(m, WireOf(room, room.players[p.actor], false));
  m.Bool(false);
  SendPacketToMany(Peers(room, p.actor), kChannelReliable, m.Finish());
  statsDirty = true;
  roomListDirty.insert(room.lobby);
}

void Server::Impl::SendJoinedRoom(ServerConn& c, ServerRoom& room, int actor, JoinOp op) {
  const RoomPlayer& self = room.players[actor];
  MessageWriter m(Msg::JoinedRoom);
  m.U8(static_cast<uint8_t>(op));
  m.Str(room.name);
  m.Str(room.lobby);
  m.I32(actor);
  m.U64(self.token);
  m.I32(room.master);
  Write(m, room.options);
  m.U16(static_cast<uint16_t>(room.players.size()));
  for (auto& [a, p] : room.players) Write(m, WireOf(room, p, a == actor));
  std::vector<int> blocks;
  for (size_t i = 0; i < room.blockOwner.size(); ++i) {
    if (room.blockOwner[i] == actor) blocks.push_back(static_cast<int>(i));
  }
  m.U16(static_cast<uint16_t>(blocks.size()));
  for (int b : blocks) m.I32(kFirstCreatedViewId + b * kViewIdBlockSize);
  std::vector<std::pair<int, int>> sceneOwners;
  for (auto& [id, v] : room.views) {
    if (v.scene) sceneOwners.emplace_back(id, v.owner);
  }
  m.U16(static_cast<uint16_t>(sceneOwners.size()));
  for (auto& [id, owner] : sceneOwners) {
    m.I32(id);
    m.I32(owner);
  }
  m.U16(static_cast<uint16_t>(room.cache.size()));
  for (auto& creation : room.cache) Write(m, creation);
  m.Str(room.level);
  Send(c, m);
}

bool Server::Impl::OnRejoin(ServerConn& c, Reader& r) {
  std::string name;
  int32_t actor;
  uint64_t token;
  if (!(ReadName(r, name, "room name") && r.IntIn(actor, 1, kMaxActorNumber, "actor number") && r.U64(token) &&
        r.End()))
    return false;
  if (!c.room.empty()) {
    JoinFailed(c, JoinOp::Rejoin, ErrorCode::InvalidOperation, "Already in a room");
    return true;
  }
  auto it = rooms.find(name);
  if (it == rooms.end()) {
    JoinFailed(c, JoinOp::Rejoin, ErrorCode::RoomNotFound, "Room '" + name + "' does not exist");
    return true;
  }
  ServerRoom& room = it->second;
  auto p = room.players.find(actor);
  if (p == room.players.end() || p->second.conn != 0 || p->second.token != token) {
    JoinFailed(c, JoinOp::Rejoin, ErrorCode::RejoinRefused,
               Cat("Room '", name, "' holds no inactive player ", actor, " for this client"));
    return true;
  }
  p->second.conn = c.id;
  p->second.inactiveSince = 0;
  p->second.nickname = c.nickname.empty() ? p->second.nickname : c.nickname;
  c.room = room.name;
  c.actor = actor;
  c.inLobby = false;
  bool noMaster = room.master == 0;
  if (noMaster) room.master = actor;
  SendJoinedRoom(c, room, actor, JoinOp::Rejoin);
  MessageWriter m(Msg::PlayerJoined);
  Write(m, WireOf(room, p->second, false));
  m.Bool(true);
  SendPacketToMany(Peers(room, actor), kChannelReliable, m.Finish());
  if (noMaster) SetMaster(room, actor);
  statsDirty = true;
  roomListDirty.insert(room.lobby);
  return true;
}

bool Server::Impl::OnLeaveRoom(ServerConn& c, Reader& r) {
  bool becomeInactive;
  if (!(r.Bool(becomeInactive) && r.End())) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) {
    Refuse(c, Msg::LeaveRoom, ErrorCode::InvalidOperation, "Not in a room");
    return true;
  }
  int actor = c.actor;
  c.room.clear();
  c.actor = 0;
  RemovePlayer(*room, actor, becomeInactive && room->options.playerTtlMs > 0);
  MessageWriter m(Msg::LeftRoom);
  Send(c, m);
  if (c.wantStats) SendStats(c);
  return true;
}

void Server::Impl::RemovePlayer(ServerRoom& room, int actor, bool becomeInactive) {
  auto it = room.players.find(actor);
  if (it == room.players.end()) return;
  if (ServerConn* c = Conn(it->second.conn)) {
    if (c->room == room.name) {
      c->room.clear();
      c->actor = 0;
    }
  }
  if (becomeInactive) {
    it->second.conn = 0;
    it->second.inactiveSince = Now();
  } else {
    room.players.erase(it);
    if (room.options.cleanupCacheOnLeave) {
      for (size_t i = room.cache.size(); i-- > 0;) {
        if (room.cache[i].creator == actor) DestroyCreation(room, i, 0);
      }
    }
    // What the player owned and leaves behind has no owner now: the master
    // controls it (every client does the same when it hears of the leave).
    for (auto& [id, view] : room.views) {
      if (view.owner == actor) view.owner = 0;
    }
    for (auto& creation : room.cache) {
      if (creation.owner == actor) creation.owner = 0;
    }
    FreeBlocksOfDeparted(room);
  }
  // A departing master's successor hears of its role first, so it already is
  // the room's authority when it handles the leave (and removes the avatar).
  if (room.master == actor) ElectMaster(room);
  MessageWriter m(Msg::PlayerLeft);
  m.I32(actor);
  m.Bool(becomeInactive);
  SendPacketToMany(Peers(room), kChannelReliable, m.Finish());
  statsDirty = true;
  roomListDirty.insert(room.lobby);
}

void Server::Impl::ElectMaster(ServerRoom& room) {
  for (auto& [actor, p] : room.players) {
    if (p.conn) {
      SetMaster(room, actor);
      return;
    }
  }
  room.master = 0;  // nobody active; the next one to come back or join takes it
}

void Server::Impl::SetMaster(ServerRoom& room, int actor) {
  room.master = actor;
  MessageWriter m(Msg::MasterChanged);
  m.I32(actor);
  SendPacketToMany(Peers(room), kChannelReliable, m.Finish());
}

// ---------------------------------------------------------------- players and room

bool Server::Impl::OnSetNickname(ServerConn& c, Reader& r) {
  std::string name;
  if (!(ReadName(r, name, "nickname", true) && r.End())) return false;
  c.nickname = name;
  if (ServerRoom* room = RoomOf(c)) {
    RoomPlayer& p = room->players[c.actor];
    p.nickname = name;
    for (auto& [actor, other] : room->players) {
      if (!other.conn) continue;
      MessageWriter m(Msg::PlayerChanged);
      Write(m, WireOf(*room, p, actor == c.actor));
      if (ServerConn* oc = Conn(other.conn)) Send(*oc, m);
    }
  }
  return true;
}

bool Server::Impl::OnSetMaster(ServerConn& c, Reader& r) {
  int32_t actor, expected;
  if (!(r.IntIn(actor, 1, kMaxActorNumber, "actor number") && r.IntIn(expected, 0, kMaxActorNumber, "actor number") &&
        r.End()))
    return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  // The role is handed over by its holder only.
  if (c.actor != room->master) {
    Refuse(c, Msg::SetMaster, ErrorCode::InvalidOperation, "Only the master client may hand over its role");
    return true;
  }
  auto p = room->players.find(actor);
  if (p == room->players.end() || !p->second.conn) {
    Refuse(c, Msg::SetMaster, ErrorCode::InvalidArguments, Cat("Player ", actor, " is not active in the room"));
    return true;
  }
  if (expected != room->master) {
    Refuse(c, Msg::SetMaster, ErrorCode::InvalidOperation, "The master client changed meanwhile");
    return true;
  }
  if (room->master != actor) SetMaster(*room, actor);
  return true;
}

void Server::Impl::RoomChangedBroadcast(ServerRoom& room, const Properties& changed) {
  MessageWriter m(Msg::RoomChanged);
  m.Bool(room.options.isOpen);
  m.Bool(room.options.isVisible);
  m.Props(changed);
  SendPacketToMany(Peers(room), kChannelReliable, m.Finish());
  roomListDirty.insert(room.lobby);
}

bool Server::Impl::OnSetRoomProperties(ServerConn& c, Reader& r) {
  Properties set;
  if (!(r.Props(set) && r.End())) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  auto& props = room->options.customRoomProperties;
  for (auto& [k, v] : set) {
    if (v.isNull()) {
      props.erase(k);
    } else {
      props[k] = v;
    }
  }
  if (props.size() > WireLimits::kMaxProperties) {
    for (auto& [k, v] : set) props.erase(k);
    return r.Fail("too many room properties");
  }
  RoomChangedBroadcast(*room, set);
  return true;
}

bool Server::Impl::OnSetRoomFlags(ServerConn& c, Reader& r) {
  bool open, visible;
  if (!(r.Bool(open) && r.Bool(visible) && r.End())) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  room->options.isOpen = open;
  room->options.isVisible = visible;
  RoomChangedBroadcast(*room, {});
  return true;
}

// ---------------------------------------------------------------- views

int Server::Impl::AllocateBlock(ServerRoom& room, int actor) {
  size_t maxBlocks = static_cast<size_t>((kMaxViewId + 1 - kFirstCreatedViewId) / kViewIdBlockSize);
  size_t i = 0;
  for (; i < room.blockOwner.size(); ++i) {
    if (room.blockOwner[i] == 0) break;
  }
  if (i == room.blockOwner.size()) {
    if (i >= maxBlocks) return -1;
    room.blockOwner.push_back(0);
  }
  room.blockOwner[i] = actor;
  return kFirstCreatedViewId + static_cast<int>(i) * kViewIdBlockSize;
}

void Server::Impl::FreeBlocksOfDeparted(ServerRoom& room) {
  for (size_t i = 0; i < room.blockOwner.size(); ++i) {
    int owner = room.blockOwner[i];
    if (owner == 0 || room.players.count(owner)) continue;
    int first = kFirstCreatedViewId + static_cast<int>(i) * kViewIdBlockSize;
    auto it = room.views.lower_bound(first);
    if (it == room.views.end() || it->first >= first + kViewIdBlockSize) room.blockOwner[i] = 0;
  }
}

bool Server::Impl::OnRequestViewIds(ServerConn& c, Reader& r) {
  if (!r.End()) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  int first = AllocateBlock(*room, c.actor);
  if (first < 0) {
    Refuse(c, Msg::RequestViewIds, ErrorCode::InvalidOperation, "The room has no free view ids");
    return true;
  }
  MessageWriter m(Msg::ViewIdBlock);
  m.I32(first);
  Send(c, m);
  return true;
}

bool Server::Impl::OnInstantiate(ServerConn& c, Reader& r) {
  Creation creation;
  if (!(Read(r, creation) && r.End())) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  for (int32_t id : creation.viewIds) {
    size_t block = static_cast<size_t>((id - kFirstCreatedViewId) / kViewIdBlockSize);
    if (block >= room->blockOwner.size() || room->blockOwner[block] != c.actor)
      return r.Fail(Cat("view id ", id, " is not one of the sender's"));
    if (room->views.count(id)) return r.Fail(Cat("view id ", id, " is in use"));
  }
  if (static_cast<int>(room->cache.size()) >= options.maxCachedCreationsPerRoom)
    return r.Fail("the room holds the most networked creations it may");
  creation.creator = c.actor;
  creation.owner = c.actor;
  for (int32_t id : creation.viewIds) room->views[id] = {c.actor, c.actor, false};
  room->cache.push_back(creation);
  MessageWriter m(Msg::EvInstantiate);
  Write(m, creation);
  SendPacketToMany(Peers(*room, c.actor), kChannelReliable, m.Finish());
  return true;
}

void Server::Impl::DestroyCreation(ServerRoom& room, size_t index, int sender) {
  Creation creation = std::move(room.cache[index]);
  room.cache.erase(room.cache.begin() + static_cast<long>(index));
  for (int32_t id : creation.viewIds) room.views.erase(id);
  MessageWriter m(Msg::EvDestroy);
  m.I32(sender);
  m.I32(creation.viewIds.front());
  SendPacketToMany(Peers(room, sender), kChannelReliable, m.Finish());
}

bool Server::Impl::OnDestroy(ServerConn& c, Reader& r) {
  int32_t viewId;
  if (!(r.IntIn(viewId, 1, kMaxViewId, "view id") && r.End())) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  size_t index = room->cache.size();
  for (size_t i = 0; i < room->cache.size(); ++i) {
    if (room->cache[i].viewIds.front() == viewId) index = i;
  }
  if (index == room->cache.size()) return r.Fail(Cat("view ", viewId, " is no networked creation of the room"));
  if (room->Controller(viewId) != c.actor && room->master != c.actor)
    return r.Fail(Cat("view ", viewId, " is neither the sender's nor may it destroy it"));
  DestroyCreation(*room, index, c.actor);
  FreeBlocksOfDeparted(*room);
  return true;
}

bool Server::Impl::OnTransferOwnership(ServerConn& c, Reader& r) {
  int32_t viewId, newOwner;
  if (!(r.IntIn(viewId, 1, kMaxViewId, "view id") && r.IntIn(newOwner, 0, kMaxActorNumber, "owner") && r.End()))
    return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  bool scene = viewId <= kMaxSceneViewId;
  if (!scene && !room->views.count(viewId)) return r.Fail(Cat("view ", viewId, " does not exist"));
  if (room->Controller(viewId) != c.actor && room->master != c.actor)
    return r.Fail(Cat("view ", viewId, " is not the sender's to give away"));
  if (newOwner != 0 && !room->players.count(newOwner)) return r.Fail(Cat("player ", newOwner, " is not in the room"));
  if (!scene && newOwner == 0) return r.Fail("a networked creation needs an owner");
  ViewEntry& v = room->views[viewId];
  if (scene) v.scene = true;
  v.owner = newOwner;
  for (auto& creation : room->cache) {
    if (creation.viewIds.front() == viewId) creation.owner = newOwner;
  }
  MessageWriter m(Msg::EvOwnership);
  m.I32(c.actor);
  m.I32(viewId);
  m.I32(newOwner);
  SendPacketToMany(Peers(*room), kChannelReliable, m.Finish());
  return true;
}

// ---------------------------------------------------------------- relaying

bool Server::Impl::OnRpc(ServerConn& c, Reader& r) {
  int32_t viewId, targetActor;
  std::string method;
  uint8_t target;
  Value args;
  if (!(r.IntIn(viewId, 1, kMaxViewId, "view id") && r.Str(method, WireLimits::kMaxName) && r.U8(target) &&
        r.IntIn(targetActor, 0, kMaxActorNumber, "target actor") && r.Val(args) && r.End()))
    return false;
  if (!IsValidMethodName(method)) return r.Fail("bad method name '" + method + "'");
  if (target > static_cast<uint8_t>(RpcTarget::Player)) return r.Fail("unknown call target");
  const auto* list = args.get_if<Value::Array>();
  if (!list) return r.Fail("call arguments are not a list");
  if (list->size() > kMaxRpcArgs) return r.Fail("too many call arguments");
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  if (viewId > kMaxSceneViewId && !room->views.count(viewId)) return r.Fail(Cat("view ", viewId, " does not exist"));

  std::vector<ENetPeer*> to;
  switch (static_cast<RpcTarget>(target)) {
    case RpcTarget::Others: to = Peers(*room, c.actor); break;
    case RpcTarget::All: to = Peers(*room); break;
    case RpcTarget::MasterClient:
      if (ENetPeer* p = PeerOf(*room, room->master)) to.push_back(p);
      break;
    case RpcTarget::Player:
      if (ENetPeer* p = PeerOf(*room, targetActor)) {
        to.push_back(p);
      } else {
        Log::Warning(Cat("NetRelay server: call '", method, "' to player ", targetActor,
                         ", who is not active in room '", room->name, "', is dropped"));
      }
      break;
  }
  if (to.empty()) return true;
  MessageWriter m(Msg::EvRpc);
  m.I32(c.actor);
  m.I32(viewId);
  m.Str(method);
  m.Val(args);
  SendPacketToMany(to, kChannelReliable, m.Finish());
  relayed += to.size();
  return true;
}

bool Server::Impl::OnSerialize(ServerConn& c, Reader& r) {
  uint16_t n;
  if (!r.Count(n, kMaxStatesPerMessage, "observed states")) return false;
  std::vector<std::pair<int32_t, Value>> states;
  for (uint16_t i = 0; i < n; ++i) {
    int32_t viewId;
    Value values;
    if (!(r.IntIn(viewId, 1, kMaxViewId, "view id") && r.Val(values))) return false;
    if (!values.is<Value::Array>()) return r.Fail("observed state is not a list");
    states.emplace_back(viewId, std::move(values));
  }
  if (!r.End()) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  std::vector<std::pair<int32_t, Value>*> kept;
  for (auto& s : states) {
    if (room->Controller(s.first) == c.actor) {
      kept.push_back(&s);
    } else {
      Bad(c, Cat("Serialize: state of view ", s.first, ", which the sender does not control"));
    }
  }
  if (kept.empty()) return true;
  auto to = Peers(*room, c.actor);
  if (to.empty()) return true;
  MessageWriter m(Msg::EvSerialize);
  m.I32(c.actor);
  m.U16(static_cast<uint16_t>(kept.size()));
  for (auto* s : kept) {
    m.I32(s->first);
    m.Val(s->second);
  }
  SendPacketToMany(to, kChannelState, m.Finish());
  relayed += to.size();
  return true;
}

bool Server::Impl::OnVoice(ServerConn& c, Reader& r) {
  uint16_t seq;
  std::vector<uint8_t> frame;
  if (!(r.U16(seq) && r.ByteArray(frame, kMaxVoiceFrame) && r.End())) return false;
  if (frame.empty()) return r.Fail("empty voice frame");
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  auto to = Peers(*room, c.actor);
  if (to.empty()) return true;
  MessageWriter m(Msg::EvVoice);
  m.I32(c.actor);
  m.U16(seq);
  m.ByteArray(frame);
  SendPacketToMany(to, kChannelVoice, m.Finish());
  relayed += to.size();
  return true;
}

bool Server::Impl::OnSetLevel(ServerConn& c, Reader& r) {
  std::string level;
  if (!(ReadName(r, level, "scene name") && r.End())) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  if (room->master != c.actor) return r.Fail("only the master client sets the room's scene");
  room->level = level;
  MessageWriter m(Msg::EvLevel);
  m.I32(c.actor);
  m.Str(level);
  SendPacketToMany(Peers(*room, c.actor), kChannelReliable, m.Finish());
  return true;
}

}  // namespace netrelay
