// Rooms, matchmaking and relaying of the relay server.

#include <algorithm>

#include "engine/Log.h"
#include "engine/Text.h"
#include "netrelay/Enet.h"
#include "netrelay/ServerImpl.h"

namespace netrelay {

using engine::Cat;
using engine::Log;

namespace {
// Caps on what a single message may carry. OnRpc, OnSerialize and OnVoice test them before they
// look up the room, so a message over a cap fails as a whole and nothing of it is relayed.
constexpr size_t kMaxRpcArgs = 32;
constexpr size_t kMaxStatesPerMessage = 128;
constexpr size_t kMaxVoiceFrame = 1275;

// Lowers A to Z only. Bytes of multi-byte UTF-8 characters are left as they are, so the text stays
// valid, but "É" and "é" still count as different names.
std::string AsciiLower(std::string s) {
  for (char& ch : s) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return s;
}

// The first bytes of a UTF-8 text, cut at a character boundary.
std::string CutUtf8(const std::string& s, size_t bytes) {
  // Past this line s[bytes] exists. Continuation bytes have the bit pattern 10xxxxxx, so the loop
  // steps back until the first byte cut off starts a character. With "aé" (61 C3 A9) and bytes =
  // 2, s[2] is A9, so bytes drops to 1 and "a" is returned rather than half of the "é".
  if (s.size() <= bytes) return s;
  while (bytes > 0 && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80) --bytes;
  return s.substr(0, bytes);
}

long long N(size_t n) { return static_cast<long long>(n); }
}  // namespace

// ---------------------------------------------------------------- rooms

bool ServerRoom::IsFull() const {
  // Inactive players count too, as their places are held for a rejoin: with maxPlayers 4, three
  // connected players and one inactive one make a full room. A maxPlayers of 0 would mean no cap,
  // but OnCreateRoom replaces 0 with the server's limit.
  return options.maxPlayers > 0 && static_cast<int>(players.size()) >= options.maxPlayers;
}

// Who may act for a view right now, as opposed to who owns it. An owner that is inactive keeps its
// ownership but not control: if player 3 owns the view and loses its connection, the master
// controls it, and once 3 rejoins this returns 3 again with no transfer. A view without an entry
// or with owner 0 belongs to the master. The result is 0 when the room has no master.
int ServerRoom::Controller(int viewId) const {
  auto it = views.find(viewId);
  int owner = it == views.end() ? 0 : it->second.owner;
  if (owner != 0) {
    auto p = players.find(owner);
    if (p != players.end() && p->second.conn) return owner;
  }
  return master;
}

// Null both for a client outside a room and for a room name this worker does not hold. The pointer
// goes into the rooms map and must not be kept past CloseRoom.
ServerRoom* Worker::RoomOf(ServerConn& c) {
  if (c.room.empty()) return nullptr;
  auto it = rooms.find(c.room);
  return it == rooms.end() ? nullptr : &it->second;
}

// The connected players of a room, less the actor in except. No player has actor number 0, so
// passing 0 leaves nobody out. The pointers are meant for sending at once; a dropped connection
// would make them stale.
std::vector<ServerConn*> Worker::Peers(const ServerRoom& room, int except) {
  std::vector<ServerConn*> out;
  for (auto& [actor, p] : room.players) {
    if (!p.conn || actor == except) continue;
    if (ServerConn* c = Conn(p.conn); c && c->peer) out.push_back(c);
  }
  return out;
}

ServerConn* Worker::PeerOf(const ServerRoom& room, int actor) {
  auto p = room.players.find(actor);
  if (p == room.players.end() || !p->second.conn) return nullptr;
  ServerConn* c = Conn(p->second.conn);
  return c && c->peer ? c : nullptr;
}

// The user id goes to its own player in any case, to others only when the room publishes user ids.
// Callers therefore have to build a separate message for the player itself wherever forSelf
// matters.
PlayerWire Worker::WireOf(const ServerRoom& room, const RoomPlayer& p, bool forSelf) const {
  PlayerWire w;
  w.actor = p.actor;
  w.nickname = p.nickname;
  w.userId = forSelf || room.options.publishUserId ? p.userId : std::string();
  w.inactive = p.conn == 0;
  return w;
}

// Compares without regard to ASCII case and against inactive players as well, since they may come
// back. The actor's own entry is skipped, so a player can keep its name or change only its case.
// Empty names are let through and may repeat.
std::string Worker::UniqueNickname(const ServerRoom& room, const std::string& wanted, int actor) const {
  if (wanted.empty()) return wanted;
  auto taken = [&](const std::string& name) {
    std::string lower = AsciiLower(name);
    for (auto& [a, p] : room.players) {
      if (a != actor && AsciiLower(p.nickname) == lower) return true;
    }
    return false;
  };
  if (!taken(wanted)) return wanted;
  // Numbers start at 2: if "ann" is in the room, "Ann" becomes "Ann (2)", then "Ann (3)". The
  // wanted name is cut by the length of the suffix first, so the result never exceeds kMaxName and
  // the suffix is never lost. The room has finitely many names, so a free one turns up.
  for (size_t n = 2;; ++n) {
    std::string suffix = Cat(" (", N(n), ")");
    std::string name = CutUtf8(wanted, WireLimits::kMaxName - suffix.size()) + suffix;
    if (!taken(name)) return name;
  }
}

// Returns an empty text when the options fit, else the reason. Wire sizes are tested first,
// because they decide whether a room still fits its messages, then the estimated memory. Pass null
// for a room that does not exist yet; for an existing one, its present properties are taken as
// replaced, not as added.
std::string Worker::CheckProperties(const RoomOptions& o, const ServerRoom* room) const {
  const ServerLimits& l = limits();
  size_t wire = WireSizeOf(o.customRoomProperties);
  if (wire > static_cast<size_t>(l.maxRoomPropertyBytes))
    return Cat("the room's properties take ", N(wire), " bytes (at most ", l.maxRoomPropertyBytes, ")");
  size_t listedWire = WireSizeOf(o.LobbyProperties());
  if (listedWire > static_cast<size_t>(l.maxLobbyPropertyBytes))
    return Cat("the properties shown in the lobby take ", N(listedWire), " bytes (at most ", l.maxLobbyPropertyBytes,
               ")");
  size_t mem = MemoryOf(o.customRoomProperties);
  size_t before = room ? room->propertyMemory : 0;
  if ((room ? room->cacheMemory : 0) + mem > static_cast<size_t>(l.maxRoomMemoryBytes))
    return Cat("the room would hold ", N((room ? room->cacheMemory : 0) + mem), " bytes of memory (at most ",
               static_cast<long long>(l.maxRoomMemoryBytes), ")");
  // The server's total already contains this room's old properties, so they are taken out before
  // the new ones go in. With 1000 bytes held in all, 300 of them the old properties, and 500 for
  // the new, the test is on 1200.
  if (memory - before + mem > static_cast<size_t>(l.maxServerMemoryBytes))
    return "the server holds the most memory it may";
  return "";
}

// Swaps the room's old charge for the new one in the server's total. Every change of a room's
// properties has to end here, or CloseRoom would later subtract an amount that was never added.
void Worker::SetPropertyMemory(ServerRoom& room, size_t bytes) {
  memory += bytes;
  memory -= room.propertyMemory;
  room.propertyMemory = bytes;
}

// ---------------------------------------------------------------- joining

void Worker::JoinFailed(ServerConn& c, JoinOp op, int code, const std::string& message) {
  MessageWriter m(Msg::JoinFailed);
  m.U8(static_cast<uint8_t>(op));
  m.I32(code);
  m.Str(message);
  Send(c, m);
}

// Like the other handlers, returns false or r.Fail for a message that is malformed or breaks the
// protocol, and true once the request has been dealt with, even if the answer is a refusal. The
// room is chosen from the node's directory, so it may live on another worker; the client is then
// redirected instead of entered.
bool Worker::OnJoinRandom(ServerConn& c, Reader& r) {
  std::string lobbyName;
  Properties expected;
  uint16_t expectedMax;
  uint8_t matching;
  if (!(ReadName(r, lobbyName, "lobby name", true) && r.Props(expected) && r.U16(expectedMax) && r.U8(matching) &&
        r.End()))
    return false;
  if (matching > static_cast<uint8_t>(MatchingMode::Random)) return r.Fail("unknown matching mode");
  if (!c.room.empty()) {
    JoinFailed(c, JoinOp::JoinRandom, ErrorCode::InvalidOperation, "Already in a room");
    return true;
  }
  std::vector<DirectoryRoom> fits;  // in creation order, on every worker
  for (DirectoryRoom& room : dir.RoomsIn(lobbyName)) {
    if (!room.isOpen || !room.isVisible || room.IsFull()) continue;
    if (room.active == 0) continue;  // nobody there to meet
    // An expectedMax of 0 accepts any size; otherwise the cap must be equal, not merely large
    // enough. Likewise each expected property must be present with an equal value, while further
    // properties of the room do not matter: {map: 2} matches {map: 2, mode: 1} but not {mode: 1}.
    if (expectedMax != 0 && room.maxPlayers != expectedMax) continue;
    bool match = std::all_of(expected.begin(), expected.end(), [&](const auto& kv) {
      auto it = room.properties.find(kv.first);
      return it != room.properties.end() && it->second == kv.second;
    });
    if (match) fits.push_back(std::move(room));
  }
  if (fits.empty()) {
    JoinFailed(c, JoinOp::JoinRandom, ErrorCode::NoMatchFound, "No match found");
    return true;
  }
  // The list is in creation order, so every mode but Random takes the oldest fitting room, which
  // fills rooms one after the other.
  DirectoryRoom* chosen = &fits.front();
  if (static_cast<MatchingMode>(matching) == MatchingMode::Random) {
    chosen = &fits[std::uniform_int_distribution<size_t>(0, fits.size() - 1)(rng)];
  }
  auto here = rooms.find(chosen->name);
  if (!IsHere(chosen->place) || here == rooms.end()) {
    Redirect(c, JoinOp::JoinRandom, chosen->place, chosen->name);
    return true;
  }
  // The choice was made on the directory's entries. The room itself has the final say on being
  // open and having a place, so both are tested again before entering.
  if (here->second.IsFull() || !here->second.options.isOpen) {
    JoinFailed(c, JoinOp::JoinRandom, ErrorCode::NoMatchFound, "No match found");
    return true;
  }
  EnterRoom(c, here->second, JoinOp::JoinRandom);
  return true;
}

// Tells the client where to repeat its request. The room's name goes along because the server may
// have picked it: a random join has found a room, and a creation without a name has been given
// one.
void Worker::Redirect(ServerConn& c, JoinOp op, const RoomPlace& place, const std::string& room) {
  MessageWriter m(Msg::Redirect);
  m.U8(static_cast<uint8_t>(op));
  m.Str(place.host);  // empty: this node's address
  // A remote place brings its own port. For a place on this node the port comes from the worker's
  // index, and at() throws if that index has no port.
  int port = place.remote() ? place.port : dir.workerPorts.at(static_cast<size_t>(place.worker));
  m.U16(static_cast<uint16_t>(port));
  m.Str(room);
  Send(c, m);
}

bool Worker::OnJoinRoom(ServerConn& c, Reader& r) {
  std::string name;
  if (!(ReadName(r, name, "room name") && r.End())) return false;
  if (!c.room.empty()) {
    JoinFailed(c, JoinOp::Join, ErrorCode::InvalidOperation, "Already in a room");
    return true;
  }
  // This worker's own rooms come first, the directory only for names it does not hold. A directory
  // entry that points back here without a room in the map is reported as not found, as a redirect
  // would lead the client to the same worker again. A room both closed and full is reported as
  // closed.
  auto it = rooms.find(name);
  if (it == rooms.end()) {
    if (auto elsewhere = dir.FindRoom(name); elsewhere && !IsHere(elsewhere->place)) {
      Redirect(c, JoinOp::Join, elsewhere->place, name);
    } else {
      JoinFailed(c, JoinOp::Join, ErrorCode::RoomNotFound, "Room '" + name + "' does not exist");
    }
  } else if (!it->second.options.isOpen) {
    JoinFailed(c, JoinOp::Join, ErrorCode::RoomClosed, "Room '" + name + "' is closed");
  } else if (it->second.IsFull()) {
    JoinFailed(c, JoinOp::Join, ErrorCode::RoomFull, "Room '" + name + "' is full");
  } else {
    EnterRoom(c, it->second, JoinOp::Join);
  }
  return true;
}

// Settles the name, then the place, then the limits, and claims the name in the directory last.
// Only when the claim succeeds is the room built here and its creator entered as the first player,
// which makes it the master.
bool Worker::OnCreateRoom(ServerConn& c, Reader& r) {
  std::string name, lobbyName;
  RoomOptions o;
  if (!(ReadName(r, name, "room name", true) && ReadName(r, lobbyName, "lobby name", true) && Read(r, o) && r.End()))
    return false;
  if (!c.room.empty()) {
    JoinFailed(c, JoinOp::Create, ErrorCode::InvalidOperation, "Already in a room");
    return true;
  }
  if (name.empty()) {
    // Draws until neither this worker nor the directory knows the name. The number is not padded,
    // so "room-42" is as possible as "room-12345678".
    do {
      name = Cat("room-", static_cast<long long>(std::uniform_int_distribution<uint32_t>(0, 99999999)(rng)));
    } while (rooms.count(name) || dir.NameInUse(name));
  }
  if (rooms.count(name) || dir.NameInUse(name)) {
    JoinFailed(c, JoinOp::Create, ErrorCode::RoomNameTaken, "A room named '" + name + "' exists already");
    return true;
  }
  if (RoomPlace place = dir.PlaceForNewRoom(name); !IsHere(place)) {
    Redirect(c, JoinOp::Create, place, name);
    return true;
  }
  const ServerLimits& l = limits();
  // Options out of range are adjusted, not refused. A cap of 0 and a negative player time to live
  // both become the server's maximum, as does anything above it: with the default limits, a cap of
  // 1000 becomes 256.
  if (o.maxPlayers == 0 || o.maxPlayers > l.maxPlayersPerRoom) o.maxPlayers = l.maxPlayersPerRoom;
  if (o.playerTtlMs < 0 || o.playerTtlMs > l.maxPlayerTtlMs) o.playerTtlMs = l.maxPlayerTtlMs;
  if (o.emptyRoomTtlMs > l.maxEmptyRoomTtlMs) o.emptyRoomTtlMs = l.maxEmptyRoomTtlMs;
  std::string why;
  if (c.roomsCreated >= l.maxRoomsPerClient) {
    why = Cat("a client may have at most ", l.maxRoomsPerClient, " rooms of its making at once");
  } else {
    why = CheckProperties(o, nullptr);
  }
  if (why.empty()) dir.EnsureLobby(lobbyName, MakerKey(c), l, why);
  DirectoryRoom entry;
  entry.name = name;
  entry.lobby = lobbyName;
  entry.place.worker = index;
  entry.maxPlayers = o.maxPlayers;
  if (why.empty()) {
    // The check of the name above can be outdated by now, since other workers create rooms too;
    // this claim decides. It comes after the other checks so that a refused room leaves no claim
    // behind. A taken name has its own error code, while the other failures join the limit
    // refusals below.
    switch (dir.ClaimRoom(entry, l)) {
      case Directory::Claim::Ok: break;
      case Directory::Claim::Taken:
        JoinFailed(c, JoinOp::Create, ErrorCode::RoomNameTaken, "A room named '" + name + "' exists already");
        return true;
      case Directory::Claim::TooMany: why = "the server holds the most rooms it may"; break;
      case Directory::Claim::Unavailable: why = "the directory of rooms cannot be reached"; break;
    }
  }
  if (!why.empty()) {
    Refusal(c, "CreateRoom refused: " + why);
    JoinFailed(c, JoinOp::Create, ErrorCode::LimitReached, why);
    return true;
  }
  ServerRoom& room = rooms[name];
  room.name = name;
  room.lobby = lobbyName;
  room.options = std::move(o);
  room.order = entry.order;
  room.createdBy = c.id;
  // Counted against the creator for as long as the room exists, even after it has left the room.
  // CloseRoom takes it back.
  ++c.roomsCreated;
  SetPropertyMemory(room, MemoryOf(room.options.customRoomProperties));
  Log::Info("NetRelay server: room '" + name + "' created in lobby '" + lobbyName + "'");
  EnterRoom(c, room, JoinOp::Create);
  return true;
}

// Gives back all that the room was charged for, to the server, to the makers of its creations and
// to its creator, before the room is erased. Makers that have disconnected are skipped, as their
// counters went with them. Players are not told or detached, so the room must be empty, as it is
// when Housekeeping closes it. The name is used after the erasures, so it must not refer to the
// room's own string or to the entry in expiring.
void Worker::CloseRoom(const std::string& name) {
  auto it = rooms.find(name);
  if (it == rooms.end()) return;
  ServerRoom& room = it->second;
  for (const CachedCreation& cached : room.cache) {
    if (ServerConn* maker = Conn(cached.creatorConn)) maker->memory -= cached.memory;
  }
  memory -= room.Memory();
  if (ServerConn* maker = Conn(room.createdBy)) --maker->roomsCreated;
  expiring.erase(name);
  rooms.erase(it);
  dir.ReleaseRoom(name);
  Log::Info("NetRelay server: room '" + name + "' closed");
}

// Takes a client into a room of this worker as a new player. The caller has checked that the room
// is open and has a place, and that the client is in no other room. Actor numbers only go up and
// are not reused, so a room that has handed out all of them takes no more new players, however
// empty it is.
void Worker::EnterRoom(ServerConn& c, ServerRoom& room, JoinOp op) {
  if (room.nextActor >= kMaxActorNumber) {
    JoinFailed(c, op, ErrorCode::RoomFull, "Room '" + room.name + "' has run out of actor numbers");
    return;
  }
  RoomPlayer p;
  p.actor = room.nextActor++;
  p.nickname = UniqueNickname(room, c.nickname, p.actor);
  p.userId = c.userId;
  p.conn = c.id;
  // Proves the player's identity in OnRejoin. The lowest bit is set, so a token is never 0.
  p.token = rng() | 1;
  room.players[p.actor] = p;
  SetLobbyMembership(c, false);
  c.room = room.name;
  c.actor = p.actor;
  room.emptySince = 0;
  AddRoomPlayers(room, +1);
  // A room has no master only while nobody in it is active. So no MasterChanged is needed: the
  // joiner reads its role from the JoinedRoom message, and nobody else is there to hear of it.
  if (room.master == 0) room.master = p.actor;
  // Must come before SendJoinedRoom, which lists the blocks the actor owns at that moment. When no
  // block is free the player still enters, with an empty list.
  AllocateBlock(room, p.actor);
  SendJoinedRoom(c, room, p.actor, op);
  MessageWriter m(Msg::PlayerJoined);
  Write(m, WireOf(room, room.players[p.actor], false));
  m.Bool(false);
  SendToMany(Peers(room, p.actor), kChannelReliable, m.Finish());
}

// The whole state of the room in one message, for joiners and for returning players alike. The
// player must already be in room.players and the master set. The order of the fields is the wire
// format, so a change here needs the same change in the reader. Inactive players are included with
// their flag.
void Worker::SendJoinedRoom(ServerConn& c, ServerRoom& room, int actor, JoinOp op) {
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
  // A player can own several blocks, from OnRequestViewIds or from before a rejoin. Each is sent
  // as its first view id: block 2 starts at kFirstCreatedViewId + 2 * kViewIdBlockSize.
  std::vector<int> blocks;
  for (size_t i = 0; i < room.blockOwner.size(); ++i) {
    if (room.blockOwner[i] == actor) blocks.push_back(static_cast<int>(i));
  }
  m.U16(static_cast<uint16_t>(blocks.size()));
  for (int b : blocks) m.I32(kFirstCreatedViewId + b * kViewIdBlockSize);
  // Lists only scene views whose ownership was set at some time, as others have no entry and fall
  // to the master. The owners of networked creations travel inside the cached creations.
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
  for (auto& cached : room.cache) Write(m, cached.creation);
  m.Str(room.level);
  Send(c, m);
}

// Brings a player back into the place it held, under the same actor number and with its views and
// blocks. Neither isOpen nor IsFull is tested: an inactive player still counts as one of the
// room's players, so its place was never given away.
bool Worker::OnRejoin(ServerConn& c, Reader& r) {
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
    if (auto elsewhere = dir.FindRoom(name); elsewhere && !IsHere(elsewhere->place)) {
      Redirect(c, JoinOp::Rejoin, elsewhere->place, name);
    } else {
      JoinFailed(c, JoinOp::Rejoin, ErrorCode::RoomNotFound, "Room '" + name + "' does not exist");
    }
    return true;
  }
  ServerRoom& room = it->second;
  auto p = room.players.find(actor);
  // An unknown actor and a wrong token get the same answer, so the client cannot tell which of the
  // two it was.
  if (p == room.players.end() || p->second.token != token) {
    Refusal(c, Cat("Rejoin refused: room '", name, "' holds no player ", actor, " with that token"));
    JoinFailed(c, JoinOp::Rejoin, ErrorCode::RejoinRefused,
               Cat("Room '", name, "' holds no player ", actor, " for this client"));
    return true;
  }
  // The server still holds the player's earlier connection as alive. The new one replaces it
  // without passing through inactive, so the counts stay as they are.
  if (p->second.conn != 0) {
    TakeOver(c, room, p->second);
    return true;
  }
  p->second.conn = c.id;
  p->second.inactiveSince = 0;
  if (!c.nickname.empty()) p->second.nickname = UniqueNickname(room, c.nickname, actor);
  SetLobbyMembership(c, false);
  c.room = room.name;
  c.actor = actor;
  room.emptySince = 0;
  AddRoomPlayers(room, +1);
  // The role is set before SendJoinedRoom so that the message already names the right master. The
  // MasterChanged broadcast follows after PlayerJoined.
  bool noMaster = room.master == 0;
  if (noMaster) room.master = actor;
  SendJoinedRoom(c, room, actor, JoinOp::Rejoin);
  MessageWriter m(Msg::PlayerJoined);
  Write(m, WireOf(room, p->second, false));
  m.Bool(true);
  SendToMany(Peers(room, actor), kChannelReliable, m.Finish());
  if (noMaster) SetMaster(room, actor);
  return true;
}

// Moves a player who still counts as active to a new connection. For the others in the room
// nothing happens: no leave, no join, no change of master or of counts; only the returning client
// gets the room's state.
void Worker::TakeOver(ServerConn& c, ServerRoom& room, RoomPlayer& p) {
  if (ServerConn* old = Conn(p.conn)) {
    // Read before DropConn, as the old connection must not be touched after it. The peer's data is
    // cleared before the disconnect so that it no longer leads to the dropped connection.
    ENetPeer* peer = old->peer;
    old->room.clear();  // out of the room first, so that dropping it is no leave
    old->actor = 0;
    DropConn(old->id);
    if (peer) {
      peer->data = nullptr;
      enet_peer_disconnect_now(peer, kReasonReplaced);
    }
  }
  Log::Info(Cat("NetRelay server: player ", p.actor, " of room '", room.name,
                "' is back on a new connection; the one it lost is closed"));
  p.conn = c.id;
  SetLobbyMembership(c, false);
  c.room = room.name;
  c.actor = p.actor;
  SendJoinedRoom(c, room, p.actor, JoinOp::Rejoin);
}

// The client is detached first and the player removed afterwards, so it receives LeftRoom but not
// the PlayerLeft meant for the others. Staying inactive needs both the client's wish and a room
// with a player time to live above 0; otherwise the player is removed for good.
bool Worker::OnLeaveRoom(ServerConn& c, Reader& r) {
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

// Handles both kinds of departure. An inactive player keeps its entry, views, blocks and token for
// OnRejoin; a removed one loses them. Housekeeping also calls this for players whose time has run
// out, who are no longer active. An empty room is not closed here but left to Housekeeping.
void Worker::RemovePlayer(ServerRoom& room, int actor, bool becomeInactive) {
  auto it = room.players.find(actor);
  if (it == room.players.end()) return;
  bool wasActive = it->second.conn != 0;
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
      // Runs backwards because DestroyCreation erases from the cache: the entries that move up
      // have been visited already. Sender 0 stands for the server, so all who remain are told.
      for (size_t i = room.cache.size(); i-- > 0;) {
        if (room.cache[i].creation.creator == actor) DestroyCreation(room, i, 0);
      }
    }
    // What the player owned and leaves behind has no owner now: the master
    // controls it (every client does the same when it hears of the leave).
    for (auto& [id, view] : room.views) {
      if (view.owner == actor) view.owner = 0;
    }
    for (auto& cached : room.cache) {
      if (cached.creation.owner == actor) cached.creation.owner = 0;
    }
    // Comes after the creations are destroyed, since a block with views left in it is not freed.
    FreeBlocksOfDeparted(room);
  }
  // Only a player that was active is taken off the active count; an inactive one was taken off
  // when it lost its connection.
  if (wasActive) {
    AddRoomPlayers(room, -1);
  } else {
    Publish(room);  // an inactive player's place is free again
  }
  // Housekeeping looks only at rooms in this set. A room with inactive players or none at all must
  // be entered here, or its times to live would never run out.
  if (room.active < static_cast<int>(room.players.size()) || room.players.empty()) expiring.insert(room.name);
  // A departing master's successor hears of its role first, so it already is
  // the room's authority when it handles the leave (and removes the avatar).
  if (room.master == actor) ElectMaster(room);
  MessageWriter m(Msg::PlayerLeft);
  m.I32(actor);
  m.Bool(becomeInactive);
  SendToMany(Peers(room), kChannelReliable, m.Finish());
}

// Gives the role to the first connected player in the order of the players map; the departing one
// is already erased or without a connection.
void Worker::ElectMaster(ServerRoom& room) {
  for (auto& [actor, p] : room.players) {
    if (p.conn) {
      SetMaster(room, actor);
      return;
    }
  }
  room.master = 0;  // nobody active; the next one to come back or join takes it
}

void Worker::SetMaster(ServerRoom& room, int actor) {
  room.master = actor;
  MessageWriter m(Msg::MasterChanged);
  m.I32(actor);
  SendToMany(Peers(room), kChannelReliable, m.Finish());
}

// ---------------------------------------------------------------- players and room

bool Worker::OnSetNickname(ServerConn& c, Reader& r) {
  std::string name;
  if (!(ReadName(r, name, "nickname", true) && r.End())) return false;
  // The connection keeps the name as wanted, the room's player the unique form. "Ann" may be "Ann
  // (2)" here and plain "Ann" in the next room.
  c.nickname = name;
  if (ServerRoom* room = RoomOf(c)) {
    RoomPlayer& p = room->players[c.actor];
    p.nickname = UniqueNickname(*room, name, c.actor);
    // Sent to the sender too, which learns its final name this way. Messages are built one by one
    // because only the player's own copy is sure to carry its user id.
    for (auto& [actor, other] : room->players) {
      if (!other.conn) continue;
      MessageWriter m(Msg::PlayerChanged);
      Write(m, WireOf(*room, p, actor == c.actor));
      if (ServerConn* oc = Conn(other.conn)) Send(*oc, m);
    }
  }
  return true;
}

bool Worker::OnSetMaster(ServerConn& c, Reader& r) {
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
  // The sender names the master it believes in, so a handover based on an outdated view is
  // refused. Naming oneself as the new master is accepted and sends nothing.
  if (expected != room->master) {
    Refuse(c, Msg::SetMaster, ErrorCode::InvalidOperation, "The master client changed meanwhile");
    return true;
  }
  if (room->master != actor) SetMaster(*room, actor);
  return true;
}

// Carries both flags but only the changed properties, with null for removed ones. Call it after
// the options are updated, since the flags and the directory's entry are taken from them.
void Worker::RoomChangedBroadcast(ServerRoom& room, const Properties& changed) {
  MessageWriter m(Msg::RoomChanged);
  m.Bool(room.options.isOpen);
  m.Bool(room.options.isVisible);
  m.Props(changed);
  SendToMany(Peers(room), kChannelReliable, m.Finish());
  Publish(room);
}

bool Worker::OnSetRoomProperties(ServerConn& c, Reader& r) {
  Properties set;
  if (!(r.Props(set) && r.End())) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  if (c.actor != room->master) {
    Refuse(c, Msg::SetRoomProperties, ErrorCode::InvalidOperation, "Only the master client changes the room's properties");
    return true;
  }
  // Changes are made on a copy and checked there, so a refused request leaves the room as it was,
  // not half changed. A null value removes its key.
  RoomOptions next = room->options;
  for (auto& [k, v] : set) {
    if (v.isNull()) {
      next.customRoomProperties.erase(k);
    } else {
      next.customRoomProperties[k] = v;
    }
  }
  std::string why = next.customRoomProperties.size() > WireLimits::kMaxProperties
                        ? Cat("a room holds at most ", N(WireLimits::kMaxProperties), " properties")
                        : CheckProperties(next, room);
  if (!why.empty()) {
    Refuse(c, Msg::SetRoomProperties, ErrorCode::LimitReached, why);
    return true;
  }
  room->options.customRoomProperties = std::move(next.customRoomProperties);
  SetPropertyMemory(*room, MemoryOf(room->options.customRoomProperties));
  RoomChangedBroadcast(*room, set);
  return true;
}

bool Worker::OnSetRoomFlags(ServerConn& c, Reader& r) {
  bool open, visible;
  if (!(r.Bool(open) && r.Bool(visible) && r.End())) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  if (c.actor != room->master) {
    Refuse(c, Msg::SetRoomFlags, ErrorCode::InvalidOperation, "Only the master client opens, closes, shows or hides the room");
    return true;
  }
  room->options.isOpen = open;
  room->options.isVisible = visible;
  RoomChangedBroadcast(*room, {});
  return true;
}

// ---------------------------------------------------------------- views

int Worker::AllocateBlock(ServerRoom& room, int actor) {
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

// Frees the blocks of removed players once no view lies in their range. Creations may outlive
// their maker, and handing out their ids again would clash with them. Inactive players keep their
// blocks. As views is ordered, the first id at or after the block's start is enough to decide.
void Worker::FreeBlocksOfDeparted(ServerRoom& room) {
  for (size_t i = 0; i < room.blockOwner.size(); ++i) {
    int owner = room.blockOwner[i];
    if (owner == 0 || room.players.count(owner)) continue;
    int first = kFirstCreatedViewId + static_cast<int>(i) * kViewIdBlockSize;
    auto it = room.views.lower_bound(first);
    if (it == room.views.end() || it->first >= first + kViewIdBlockSize) room.blockOwner[i] = 0;
  }
}

bool Worker::OnRequestViewIds(ServerConn& c, Reader& r) {
  if (!r.End()) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  int first = AllocateBlock(*room, c.actor);
  if (first < 0) {
    Refuse(c, Msg::RequestViewIds, ErrorCode::LimitReached, "The room has no free view ids");
    return true;
  }
  MessageWriter m(Msg::ViewIdBlock);
  m.I32(first);
  Send(c, m);
  return true;
}

// Checks that the ids belong to the sender and are unused, then the limits, then the relay budget,
// and changes the room only after all of them. A creation that is turned down thus leaves no
// views, cache entry or charge behind.
bool Worker::OnInstantiate(ServerConn& c, Reader& r) {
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
  // Creator and owner are set by the server, whatever the message said, and before the sizes are
  // measured.
  creation.creator = c.actor;
  creation.owner = c.actor;
  const ServerLimits& l = limits();
  size_t dataBytes = WireSizeOf(creation.data);
  size_t wire = WireSizeOf(creation);
  size_t mem = MemoryOf(creation);
  std::string why;
  if (static_cast<int>(room->cache.size()) >= l.maxCachedCreationsPerRoom) {
    why = Cat("the room keeps at most ", l.maxCachedCreationsPerRoom, " networked creations");
  } else if (dataBytes > static_cast<size_t>(l.maxCreationDataBytes)) {
    why = Cat("creation data of ", N(dataBytes), " bytes (at most ", l.maxCreationDataBytes, ")");
  } else if (room->cacheWireBytes + wire > static_cast<size_t>(l.maxRoomCacheBytes)) {
    why = Cat("the room's creations would take ", N(room->cacheWireBytes + wire), " bytes for a joiner (at most ",
              l.maxRoomCacheBytes, ")");
  } else if (room->Memory() + mem > static_cast<size_t>(l.maxRoomMemoryBytes)) {
    why = Cat("the room would hold ", N(room->Memory() + mem), " bytes of memory (at most ",
              static_cast<long long>(l.maxRoomMemoryBytes), ")");
  } else if (c.memory + mem > static_cast<size_t>(l.maxClientMemoryBytes)) {
    why = Cat("the client's creations would hold ", N(c.memory + mem), " bytes of memory (at most ",
              static_cast<long long>(l.maxClientMemoryBytes), ")");
  } else if (memory + mem > static_cast<size_t>(l.maxServerMemoryBytes)) {
    why = "the server holds the most memory it may";
  }
  if (!why.empty()) {
    Refuse(c, Msg::Instantiate, ErrorCode::LimitReached, why);
    return true;
  }
  auto to = Peers(*room, c.actor);
  MessageWriter m(Msg::EvInstantiate);
  Write(m, creation);
  if (!AdmitRelay(c, "a creation", m.size(), to.size())) return true;
  // The views are entered before the creation is moved into the cache, as its id list is gone from
  // here afterwards. The sizes stored with it are what DestroyCreation subtracts later.
  for (int32_t id : creation.viewIds) room->views[id] = {c.actor, c.actor, false};
  room->cache.push_back({std::move(creation), c.id, mem, wire});
  room->cacheWireBytes += wire;
  room->cacheMemory += mem;
  c.memory += mem;
  memory += mem;
  SendToMany(to, kChannelReliable, m.Finish());
  return true;
}

// Undoes what OnInstantiate charged and entered, then tells everybody but the sender. The entry is
// moved out first because its ids are still needed after the erase. The maker's counter is reduced
// only if that connection still exists.
void Worker::DestroyCreation(ServerRoom& room, size_t index, int sender) {
  CachedCreation cached = std::move(room.cache[index]);
  room.cache.erase(room.cache.begin() + static_cast<long>(index));
  room.cacheWireBytes -= cached.wireBytes;
  room.cacheMemory -= cached.memory;
  memory -= cached.memory;
  if (ServerConn* maker = Conn(cached.creatorConn)) maker->memory -= cached.memory;
  for (int32_t id : cached.creation.viewIds) room.views.erase(id);
  MessageWriter m(Msg::EvDestroy);
  m.I32(sender);
  m.I32(cached.creation.viewIds.front());
  SendToMany(Peers(room, sender), kChannelReliable, m.Finish());
}

bool Worker::OnDestroy(ServerConn& c, Reader& r) {
  int32_t viewId;
  if (!(r.IntIn(viewId, 1, kMaxViewId, "view id") && r.End())) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  // The cache's size stands for "not found". A creation is known by its first view id only; naming
  // another of its views fails.
  size_t index = room->cache.size();
  for (size_t i = 0; i < room->cache.size(); ++i) {
    if (room->cache[i].creation.viewIds.front() == viewId) index = i;
  }
  if (index == room->cache.size()) return r.Fail(Cat("view ", viewId, " is no networked creation of the room"));
  if (room->Controller(viewId) != c.actor && room->master != c.actor)
    return r.Fail(Cat("view ", viewId, " is neither the sender's nor may it destroy it"));
  DestroyCreation(*room, index, c.actor);
  // This may have been the last view in a block whose player is gone, so such blocks are looked
  // for again.
  FreeBlocksOfDeparted(*room);
  return true;
}

bool Worker::OnTransferOwnership(ServerConn& c, Reader& r) {
  int32_t viewId, newOwner;
  if (!(r.IntIn(viewId, 1, kMaxViewId, "view id") && r.IntIn(newOwner, 0, kMaxActorNumber, "owner") && r.End()))
    return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  // Scene views have no entry until their ownership is first set, so they pass without one and get
  // it below. Owner 0 returns a scene view to the master; a networked creation must name a player,
  // who may be inactive.
  bool scene = viewId <= kMaxSceneViewId;
  if (!scene && !room->views.count(viewId)) return r.Fail(Cat("view ", viewId, " does not exist"));
  if (room->Controller(viewId) != c.actor && room->master != c.actor)
    return r.Fail(Cat("view ", viewId, " is not the sender's to give away"));
  if (newOwner != 0 && !room->players.count(newOwner)) return r.Fail(Cat("player ", newOwner, " is not in the room"));
  if (!scene && newOwner == 0) return r.Fail("a networked creation needs an owner");
  ViewEntry& v = room->views[viewId];
  if (scene) v.scene = true;
  v.owner = newOwner;
  // Later joiners are sent the cached creation, so a transfer of its first view has to be written
  // there as well.
  for (auto& cached : room->cache) {
    if (cached.creation.viewIds.front() == viewId) cached.creation.owner = newOwner;
  }
  MessageWriter m(Msg::EvOwnership);
  m.I32(c.actor);
  m.I32(viewId);
  m.I32(newOwner);
  SendToMany(Peers(*room), kChannelReliable, m.Finish());
  return true;
}

// ---------------------------------------------------------------- relaying

bool Worker::OnRpc(ServerConn& c, Reader& r) {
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
  // Scene view ids are accepted unseen, because the server holds entries only for those whose
  // ownership was set.
  if (viewId > kMaxSceneViewId && !room->views.count(viewId)) return r.Fail(Cat("view ", viewId, " does not exist"));

  std::vector<ServerConn*> to;
  switch (static_cast<RpcTarget>(target)) {
    case RpcTarget::Others: to = Peers(*room, c.actor); break;
    case RpcTarget::All: to = Peers(*room); break;
    case RpcTarget::MasterClient:
      if (ServerConn* p = PeerOf(*room, room->master)) to.push_back(p);
      break;
    case RpcTarget::Player:
      if (ServerConn* p = PeerOf(*room, targetActor)) {
        to.push_back(p);
      } else {
        Refusal(c, Cat("call '", method, "' to player ", targetActor, ", who is not active in room '", room->name,
                       "', is dropped"));
      }
      break;
  }
  if (to.empty()) return true;
  // Stamped with the sender and the round trip the server measures for it.
  MessageWriter m(Msg::EvRpc);
  m.I32(c.actor);
  // The field has 16 bits, so the value is clamped before the cast: 70000 is sent as 65535 instead
  // of wrapping to 4464.
  m.U16(static_cast<uint16_t>(std::clamp(RoundTripOf(c), 0, 0xFFFF)));
  m.I32(viewId);
  m.Str(method);
  m.Val(args);
  if (!AdmitRelay(c, Cat("call '", method, "'").c_str(), m.size(), to.size())) return true;
  SendToMany(to, kChannelReliable, m.Finish());
  // Counts deliveries, not messages: a call that reaches three players adds 3.
  relayed += to.size();
  return true;
}

// Reads and checks the whole message before the room is looked up, so a broken entry at the end
// stops all of it. States of views the sender does not control are dropped one by one, and the
// rest still goes out.
bool Worker::OnSerialize(ServerConn& c, Reader& r) {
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
  // Points into states, which must not grow from here on.
  std::vector<std::pair<int32_t, Value>*> kept;
  for (auto& s : states) {
    if (room->Controller(s.first) == c.actor) {
      kept.push_back(&s);
    } else {
      Refusal(c, Cat("Serialize: state of view ", s.first, ", which the sender does not control, is dropped"));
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
  if (!AdmitRelay(c, "observed state", m.size(), to.size())) return true;
  SendToMany(to, kChannelState, m.Finish());
  relayed += to.size();
  return true;
}

// The sequence number and the frame are passed on unchanged, on a channel of their own. Speaking
// alone in a room is no error; the frame just goes nowhere.
bool Worker::OnVoice(ServerConn& c, Reader& r) {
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
  if (!AdmitRelay(c, "a voice frame", m.size(), to.size())) return true;
  SendToMany(to, kChannelVoice, m.Finish());
  relayed += to.size();
  return true;
}

bool Worker::OnSetLevel(ServerConn& c, Reader& r) {
  std::string level;
  if (!(ReadName(r, level, "scene name") && r.End())) return false;
  ServerRoom* room = RoomOf(c);
  if (!room) return r.Fail("not in a room");
  if (room->master != c.actor) return r.Fail("only the master client sets the room's scene");
  // Kept in the room because SendJoinedRoom gives it to those who come later. The master gets no
  // echo of its own change.
  room->level = level;
  MessageWriter m(Msg::EvLevel);
  m.I32(c.actor);
  m.Str(level);
  SendToMany(Peers(*room, c.actor), kChannelReliable, m.Finish());
  return true;
}

}  // namespace netrelay
