// The client's handling of what the server sends. Every message is read whole
// and checked before anything changes; a bad one is dropped with a warning.

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "netrelay/Client.h"
#include "netrelay/NetworkView.h"
#include "netrelay/Voice.h"

namespace netrelay {

using engine::Cat;
using engine::Log;

namespace {
// Bad writes a line for messages 1 to 20; the 20th also brings the closing notice, and from the
// 21st on they are just counted.
constexpr int kLoggedBadMessages = 20;
constexpr uint16_t kMaxPlayersInMessage = 4096;
constexpr uint16_t kMaxCached = 8192;
// Counts the whole blocks that fit in the ids from kFirstCreatedViewId to kMaxViewId. Both ends
// belong to the range, hence the + 1; a tail shorter than a block is lost in the division.
constexpr uint16_t kMaxBlocks = (kMaxViewId + 1 - kFirstCreatedViewId) / kViewIdBlockSize;
constexpr size_t kMaxVoiceFrame = 1275;

// Accepts the first id of a block and nothing in between: kFirstCreatedViewId passes, and so does
// that plus kViewIdBlockSize, while an id between the two is refused. The range check comes first,
// so the remainder is taken of a number that is not negative.
bool ReadBlock(Reader& r, int32_t& first) {
  if (!r.IntIn(first, kFirstCreatedViewId, kMaxViewId, "view id block")) return false;
  if ((first - kFirstCreatedViewId) % kViewIdBlockSize != 0) return r.Fail("view id block out of step");
  return true;
}

Player ToPlayer(const PlayerWire& w) {
  Player p;
  p.actorNumber = w.actor;
  p.nickname = w.nickname;
  p.userId = w.userId;
  p.isInactive = w.inactive;
  return p;
}
}  // namespace

// Counts a dropped message and logs it while the limit lasts. badLogged_ goes on counting past the
// limit, so the equality test does not match again on the next bad message and the closing notice
// is not repeated.
void Client::Bad(const std::string& reason) {
  ++dropped_;
  ++badLogged_;
  if (badLogged_ <= kLoggedBadMessages) {
    Log::Warning("NetRelay: dropped a message from the server: " + reason);
    if (badLogged_ == kLoggedBadMessages) Log::Warning("NetRelay: further bad messages are dropped without a line");
  }
}

void Client::HandleMessage(const std::vector<uint8_t>& bytes) {
  ParsedMessage msg;
  std::string error;
  if (!ParseHeader(bytes.data(), bytes.size(), msg, error)) {
    Bad(error);
    return;
  }
  // A well-formed header is not enough: a type that belongs to the other direction is stopped
  // here, before a handler can see it.
  if (!IsServerMessage(msg.type)) {
    Bad(Cat("message type ", static_cast<int>(msg.type), " (", MsgName(msg.type), ") is not one the server sends"));
    return;
  }
  Reader r(msg.body, msg.bodySize);
  // A handler that returns false has its message dropped. The reader's error gives the reason; if
  // the handler set none, the text is "refused".
  if (!Handle(msg.type, r)) Bad(Cat(MsgName(msg.type), ": ", r.error().empty() ? std::string("refused") : r.error()));
}

// The handlers share one contract. False means the message was bad and is reported by
// HandleMessage; true means it was handled, or was well formed but no longer matters, such as a
// room event that arrives after the room was left. Late messages therefore do not count as bad.
bool Client::Handle(uint8_t type, Reader& r) {
  switch (static_cast<Msg>(type)) {
    case Msg::Welcome: return OnWelcome(r);
    case Msg::Refused: return OnRefused(r);
    case Msg::LobbyJoined: return OnLobbyJoined(r);
    case Msg::LobbyLeft: return OnLobbyLeft(r);
    case Msg::RoomList: return OnRoomList(r);
    case Msg::LobbyStats: return OnLobbyStats(r);
    case Msg::JoinedRoom: return OnJoinedRoom(r);
    case Msg::JoinFailed: return OnJoinFailed(r);
    case Msg::LeftRoom: return OnLeftRoom(r);
    case Msg::PlayerJoined: return OnPlayerJoined(r);
    case Msg::PlayerLeft: return OnPlayerLeft(r);
    case Msg::PlayerChanged: return OnPlayerChanged(r);
    case Msg::MasterChanged: return OnMasterChanged(r);
    case Msg::RoomChanged: return OnRoomChanged(r);
    case Msg::ViewIdBlock: return OnViewIdBlock(r);
    case Msg::EvInstantiate: return OnEvInstantiate(r);
    case Msg::EvDestroy: return OnEvDestroy(r);
    case Msg::EvOwnership: return OnEvOwnership(r);
    case Msg::EvRpc: return OnEvRpc(r);
    case Msg::EvSerialize: return OnEvSerialize(r);
    case Msg::EvVoice: return OnEvVoice(r);
    case Msg::EvLevel: return OnEvLevel(r);
    case Msg::Pong: return OnPong(r);
    default: return r.Fail("unknown message type");
  }
}

// ---------------------------------------------------------------- connection

bool Client::OnWelcome(Reader& r) {
  // A greeting has three outcomes: carry on a request that was sent to another server, go back
  // into a lost room, or settle on the master server. Just the last one raises notices.
  std::string userId, region;
  uint16_t n;
  if (!(r.Str(userId, WireLimits::kMaxUserId) && ReadName(r, region, "region", true) && r.Count(n, 16, "regions")))
    return false;
  std::vector<std::string> regions;
  for (uint16_t i = 0; i < n; ++i) {
    std::string code;
    if (!ReadName(r, code, "region", true)) return false;
    regions.push_back(std::move(code));
  }
  // Bytes left over make the message bad as well. Up to here everything sits in locals, so a
  // refusal leaves the client's ids and regions as they were.
  if (!r.End()) return false;
  // Tested before the Connecting check, or the greeting of the next server could be refused as out
  // of turn. The region and region list from the first greeting are kept.
  if (followOnWelcome_) {
    // At the worker or node the server sent this client to: ask again there.
    userId_ = userId;
    nextPingAt_ = 0;
    SendFollowUp();
    return true;
  }
  if (state_ != ClientState::Connecting) return r.Fail("greeting out of turn");
  userId_ = userId;
  region_ = region;
  regions_ = regions;
  nextPingAt_ = 0;
  if (rejoinOnWelcome_) {
    // Straight back into the lost room, without a stop on the master server.
    rejoinOnWelcome_ = false;
    // Room, actor number and token are the values OnJoinedRoom stored at the last join.
    MessageWriter m(Msg::Rejoin);
    m.Str(rejoinRoom_);
    m.I32(rejoinActor_);
    m.U64(rejoinToken_);
    Send(m);
    BeginRequest(JoinOp::Rejoin);
    // OnJoinedRoom refuses its message in any state but Joining, so the answer to this request
    // depends on this line.
    state_ = ClientState::Joining;
    return true;
  }
  // Set ahead of the notices, so a callback that asks for a room at once already finds the client
  // connected to the master.
  state_ = ClientState::ConnectedToMaster;
  Log::Info("NetRelay: connected as '" + userId_ + "' (" + region_ + ")");
  Notify([](Callbacks& c) { c.OnConnectedToMaster(); });
  Notify([&](Callbacks& c) { c.OnRegionListReceived(regions_); });
  return true;
}

bool Client::OnRefused(Reader& r) {
  uint8_t request;
  int32_t code;
  std::string message;
  if (!(r.U8(request) && r.I32(code) && r.Str(message, WireLimits::kMaxText, TextKind::Text) && r.End())) return false;
  if (request == static_cast<uint8_t>(Msg::Hello)) {
    // The greeting refused (another version of the game, or far too much
    // traffic): the server ends the connection next.
    Log::Error(Cat("NetRelay: the server ends the connection: ", message, " (", code, ")"));
  } else {
    Log::Warning(Cat("NetRelay: the server refused ", MsgName(request), ": ", message, " (", code, ")"));
  }
  // Without this a refused request would count as still pending; OnViewIdBlock clears the same
  // flag when the request succeeds.
  if (request == static_cast<uint8_t>(Msg::RequestViewIds)) viewIdsRequested_ = false;
  // The state check matters: a refusal that arrives when the client is not leaving must not empty
  // the room it is in.
  if (request == static_cast<uint8_t>(Msg::LeaveRoom) && state_ == ClientState::Leaving) {
    // The server has this client in no room any more: it has left all the same.
    ClearRoom(true);
    state_ = ClientState::ConnectedToMaster;
    Notify([](Callbacks& c) { c.OnLeftRoom(); });
    Notify([](Callbacks& c) { c.OnConnectedToMaster(); });
  }
  return true;
}

// ---------------------------------------------------------------- lobbies

bool Client::OnLobbyJoined(Reader& r) {
  std::string name;
  if (!(ReadName(r, name, "lobby name", true) && r.End())) return false;
  inLobby_ = true;
  // Rooms listed for an earlier lobby do not carry over; the list stays empty until the next
  // OnRoomList.
  roomList_.clear();
  Log::Info("NetRelay: in lobby '" + name + "'");
  Notify([](Callbacks& c) { c.OnJoinedLobby(); });
  return true;
}

bool Client::OnLobbyLeft(Reader& r) {
  if (!r.End()) return false;
  inLobby_ = false;
  Notify([](Callbacks& c) { c.OnLeftLobby(); });
  return true;
}

bool Client::OnRoomList(Reader& r) {
  std::string lobby;
  uint16_t n;
  if (!(ReadName(r, lobby, "lobby name", true) && r.Count(n, kMaxRoomsInList, "rooms"))) return false;
  // Sized from the count straight away, which is why Count gets an upper limit first.
  std::vector<RoomInfo> list(n);
  for (auto& info : list) {
    if (!Read(r, info)) return false;
  }
  if (!r.End()) return false;
  if (!inLobby_ || InRoom()) return true;  // a list for a lobby this client has left
  // The new list replaces the old one whole. A room that is absent from it is gone from roomList_
  // too.
  roomList_ = std::move(list);
  Notify([&](Callbacks& c) { c.OnRoomListUpdate(roomList_); });
  return true;
}

bool Client::OnLobbyStats(Reader& r) {
  uint16_t n;
  if (!r.Count(n, kMaxLobbiesInStats, "lobbies")) return false;
  std::vector<LobbyStatistics> list(n);
  for (auto& s : list) {
    if (!Read(r, s)) return false;
  }
  if (!r.End()) return false;
  // Replaced whole like the room list, but without a test for lobby or room.
  lobbyStats_ = std::move(list);
  Notify([&](Callbacks& c) { c.OnLobbyStatisticsUpdate(lobbyStats_); });
  return true;
}

// ---------------------------------------------------------------- rooms

bool Client::OnJoinedRoom(Reader& r) {
  // Works in strict order: read everything into locals, check the state, settle which old objects
  // stay, replace the room's data, queue the cached creations, then give the notices. Nothing in
  // the client changes before the state check.
  uint8_t op;
  std::string name, lobby, level;
  int32_t actor, master;
  uint64_t token;
  RoomOptions options;
  if (!(r.U8(op) && ReadName(r, name, "room name") && ReadName(r, lobby, "lobby name", true) &&
        r.IntIn(actor, 1, kMaxActorNumber, "actor number") && r.U64(token) &&
        r.IntIn(master, 0, kMaxActorNumber, "master client") && Read(r, options)))
    return false;
  // Checked before op is cast to JoinOp further down, so the comparisons there work on a known
  // kind.
  if (op > static_cast<uint8_t>(JoinOp::Rejoin)) return r.Fail("unknown join kind");
  uint16_t n;
  if (!r.Count(n, kMaxPlayersInMessage, "players")) return false;
  std::map<int, Player> players;
  for (uint16_t i = 0; i < n; ++i) {
    PlayerWire w;
    if (!Read(r, w)) return false;
    // emplace does not overwrite, so a second entry with the same actor number shows up as a
    // failed insert and the message is refused.
    if (!players.emplace(w.actor, ToPlayer(w)).second) return r.Fail("player listed twice");
  }
  if (!players.count(actor)) return r.Fail("the joining player is missing from the player table");
  // Master 0 is let through as "no master given"; any other number has to name a player in the
  // table just read.
  if (master != 0 && !players.count(master)) return r.Fail("the master client is not in the room");
  std::vector<int> blocks;
  if (!r.Count(n, kMaxBlocks, "view id blocks")) return false;
  for (uint16_t i = 0; i < n; ++i) {
    int32_t first;
    if (!ReadBlock(r, first)) return false;
    blocks.push_back(first);
  }
  std::map<int, int> sceneOwners;
  if (!r.Count(n, kMaxSceneViewId, "scene views")) return false;
  for (uint16_t i = 0; i < n; ++i) {
    int32_t id, owner;
    if (!(r.IntIn(id, 1, kMaxSceneViewId, "scene view id") && r.IntIn(owner, 0, kMaxActorNumber, "owner"))) return false;
    // A scene view listed twice is not an error here: the later owner wins.
    sceneOwners[id] = owner;
  }
  if (!r.Count(n, kMaxCached, "cached creations")) return false;
  std::vector<Creation> cache(n);
  for (auto& c : cache) {
    if (!Read(r, c)) return false;
  }
  if (!(ReadName(r, level, "scene name", true) && r.End())) return false;
  // Last of the checks, and placed before the first change: a late answer that finds the client in
  // another state leaves its room and objects alone.
  if (state_ != ClientState::Joining) return r.Fail(Cat("joined a room while ", ToString(state_)));

  // Has to be worked out before rejoinRoom_ is overwritten below. A rejoin that lands in a room of
  // another name is treated as a fresh join.
  bool sameRoomAgain = static_cast<JoinOp>(op) == JoinOp::Rejoin && name == rejoinRoom_;
  std::set<int> cachedRoots;
  // The first view id stands for the whole creation, here and as the key of creations_. front()
  // relies on each creation having at least one id.
  for (auto& c : cache) cachedRoots.insert(c.viewIds.front());
  if (sameRoomAgain) {
    // Objects this client still has from before the drop stay when the room
    // still holds them; the others went while it was away.
    for (auto& [id, ref] : std::map<int, engine::Ref<NetworkView>>(views_.begin(), views_.end())) {
      // The loop runs over a copy of views_, because entries are erased from the real map along
      // the way. A reference may also have gone empty, hence the null test.
      NetworkView* v = ref.get();
      if (v && !v->IsSceneView() && !cachedRoots.count(v->ViewID()) &&
          v->gameObject()->GetComponent<NetworkView>() == v) {
        engine::Destroy(v->gameObject());
        views_.erase(id);
      }
    }
  } else {
    // A different room or an ordinary join: objects from before have no place in the new room's
    // tables, so they go first.
    DestroyLocalCreations();
  }

  // Starting from a fresh Room means that no property or player of the previous room survives in a
  // field not set below.
  room_ = Room{};
  room_.name = name;
  room_.lobby = lobby;
  room_.maxPlayers = options.maxPlayers;
  room_.isOpen = options.isOpen;
  room_.isVisible = options.isVisible;
  room_.playerTtlMs = options.playerTtlMs;
  room_.emptyRoomTtlMs = options.emptyRoomTtlMs;
  room_.cleanupCacheOnLeave = options.cleanupCacheOnLeave;
  room_.publishUserId = options.publishUserId;
  room_.customProperties = options.customRoomProperties;
  room_.propertiesListedInLobby = options.customRoomPropertiesForLobby;
  // players is moved from here and must not be read afterwards; the checks against it are done
  // above.
  room_.players = std::move(players);
  room_.masterClientId = master;
  localActor_ = actor;
  // Kept for a rejoin after a lost connection. OnWelcome sends all three, and OnLeftRoom clears
  // them.
  rejoinRoom_ = name;
  rejoinActor_ = actor;
  rejoinToken_ = token;
  viewBlocks_ = blocks;
  // A request still pending from before does not count in this room; cleared so that
  // RequestMoreViewIds below is not held back by it.
  viewIdsRequested_ = false;
  sceneOwners_ = sceneOwners;
  creations_.clear();
  usedViewIds_.clear();
  for (auto& c : cache) {
    // creations_ is keyed by the first id, while usedViewIds_ takes all ids of the creation. A
    // creation with three views thus adds one entry to the first and three to the second.
    creations_[c.viewIds.front()] = c;
    for (int id : c.viewIds) usedViewIds_.insert(id);
  }
  // State and tables are complete before any notice goes out, so callbacks see the new room.
  state_ = ClientState::Joined;
  inLobby_ = false;

  // The room's creations come after the joined notice, as messages of their
  // own: a client that holds its queue back in that notice (to load the room's
  // scene) gets them in the new scene. Those it still has are updated now.
  std::vector<Incoming> cached;
  for (auto& c : cache) {
    NetworkView* v = FindView(c.viewIds.front());
    // The object survived the absence, so creating it again would double it. Its owner may have
    // changed meanwhile and is taken from the cache.
    if (v && !v->IsSceneView()) {
      v->SetOwner(c.owner);
      continue;
    }
    Incoming item;
    item.kind = Incoming::Cached;
    item.creation = c;
    cached.push_back(std::move(item));
  }
  // Put in front of what already waits, since those messages may refer to these objects. Cached A
  // and B with X waiting gives A, B, X: the cache keeps its own order.
  incoming_.insert(incoming_.begin(), std::make_move_iterator(cached.begin()), std::make_move_iterator(cached.end()));

  Log::Info(Cat("NetRelay: joined room '", name, "' as player ", actor));
  // The creator of a room gets both notices, created first and joined second.
  if (static_cast<JoinOp>(op) == JoinOp::Create) Notify([](Callbacks& c) { c.OnCreatedRoom(); });
  Notify([](Callbacks& c) { c.OnJoinedRoom(); });
  RequestMoreViewIds();
  if (automaticallySyncScene && !level.empty()) {
    engine::World* w = engine::World::Current();
    // Skipped when the scene is already the active one, so that it is not loaded again.
    if (w && w->activeScene().name != level) LoadLevel(level);
  }
  return true;
}

bool Client::OnJoinFailed(Reader& r) {
  uint8_t op;
  int32_t code;
  std::string message;
  if (!(r.U8(op) && r.I32(code) && r.Str(message, WireLimits::kMaxText, TextKind::Text) && r.End())) return false;
  if (op > static_cast<uint8_t>(JoinOp::Rejoin)) return r.Fail("unknown join kind");
  // A request sent on to another worker or node is answered there as the kind
  // of request it went on as: report it as what was asked.
  if (redirects_ > 0 && state_ == ClientState::Joining) op = static_cast<uint8_t>(requestOp_);
  // In other states the failure is still reported, but the state stays as it is.
  if (state_ == ClientState::Joining) state_ = ClientState::ConnectedToMaster;
  Log::Warning(Cat("NetRelay: ", op == 2 ? "creating" : "joining", " a room failed: ", message, " (", code, ")"));
  NotifyJoinFailed(static_cast<JoinOp>(op), code, message);
  return true;
}

// Join and Rejoin share one callback. There is no default case: OnJoinFailed has already refused
// kinds beyond Rejoin.
void Client::NotifyJoinFailed(JoinOp op, int code, const std::string& message) {
  switch (op) {
    case JoinOp::Join:
    case JoinOp::Rejoin: Notify([&](Callbacks& c) { c.OnJoinRoomFailed(code, message); }); break;
    case JoinOp::JoinRandom: Notify([&](Callbacks& c) { c.OnJoinRandomFailed(code, message); }); break;
    case JoinOp::Create: Notify([&](Callbacks& c) { c.OnCreateRoomFailed(code, message); }); break;
  }
}

bool Client::OnLeftRoom(Reader& r) {
  if (!r.End()) return false;
  if (!InRoom()) return r.Fail("left a room while in none");
  ClearRoom(true);
  // Leaving for good ends the claim to the old place. ClearRoom does not touch these three values,
  // so they are cleared here.
  rejoinRoom_.clear();
  rejoinActor_ = 0;
  rejoinToken_ = 0;
  state_ = ClientState::ConnectedToMaster;
  Notify([](Callbacks& c) { c.OnLeftRoom(); });
  // Back on the master server, as after connecting.
  Notify([](Callbacks& c) { c.OnConnectedToMaster(); });
  return true;
}

// Empties all that belongs to the room. With false the objects stay in the scene while the tables
// go, which is what lets OnJoinedRoom keep them after a rejoin. The connection state and the
// rejoin values are left to the caller.
void Client::ClearRoom(bool destroyObjects) {
  if (destroyObjects) DestroyLocalCreations();
  room_ = Room{};
  localActor_ = 0;
  creations_.clear();
  usedViewIds_.clear();
  viewBlocks_.clear();
  viewIdsRequested_ = false;
  sceneOwners_.clear();
}

bool Client::OnPlayerJoined(Reader& r) {
  PlayerWire w;
  bool rejoined;
  if (!(Read(r, w) && r.Bool(rejoined) && r.End())) return false;
  if (!InRoom()) return true;
  Player p = ToPlayer(w);
  // Whoever enters is active, whatever the flag in the message says. The assignment below also
  // replaces the record of a player who had been marked inactive.
  p.isInactive = false;
  room_.players[w.actor] = p;
  // Taken after the table is updated, because it is looked up by actor number.
  Player record = Record(w.actor);
  Notify([&](Callbacks& c) { c.OnPlayerEnteredRoom(record); });
  return true;
}

bool Client::OnPlayerLeft(Reader& r) {
  int32_t actor;
  bool inactive;
  if (!(r.IntIn(actor, 1, kMaxActorNumber, "actor number") && r.Bool(inactive) && r.End())) return false;
  if (!InRoom()) return true;
  auto it = room_.players.find(actor);
  if (it == room_.players.end()) return r.Fail(Cat("player ", actor, " left but was not in the room"));
  // Copied before the erase below, so the callback can still tell who left.
  Player record = Record(actor);
  record.isInactive = inactive;
  if (inactive) {
    // An inactive player may come back: the record stays in the table and ownership is not
    // touched.
    it->second.isInactive = true;
  } else {
    // The iterator is invalid from here on. Ownership is then cleared in three places, the
    // creation records, the scene owners and the live views; if player 3 leaves, each owner 3
    // becomes 0 and other owners stay.
    room_.players.erase(it);
    // As the server does: what the player owned is the master's to control now.
    for (auto& [id, creation] : creations_) {
      if (creation.owner == actor) creation.owner = 0;
    }
    for (auto& [id, owner] : sceneOwners_) {
      if (owner == actor) owner = 0;
    }
    for (NetworkView* v : Views()) {
      if (!v->IsSceneView() && v->OwnerActorNumber() == actor) v->SetOwner(0);
    }
  }
  Notify([&](Callbacks& c) { c.OnPlayerLeftRoom(record); });
  return true;
}

bool Client::OnPlayerChanged(Reader& r) {
  PlayerWire w;
  if (!(Read(r, w) && r.End())) return false;
  if (!InRoom()) return true;
  auto it = room_.players.find(w.actor);
  if (it == room_.players.end()) return r.Fail(Cat("change of player ", w.actor, ", who is not in the room"));
  it->second.nickname = w.nickname;
  // An empty id does not wipe one already known. The message's inactive flag is not applied here.
  if (!w.userId.empty()) it->second.userId = w.userId;
  Player record = Record(w.actor);
  Notify([&](Callbacks& c) { c.OnPlayerPropertiesUpdate(record); });
  return true;
}

bool Client::OnMasterChanged(Reader& r) {
  int32_t actor;
  if (!(r.IntIn(actor, 1, kMaxActorNumber, "actor number") && r.End())) return false;
  if (!InRoom()) return true;
  // Here the range starts at 1, so unlike in OnJoinedRoom a master of 0 is refused, and so is a
  // player not in the table.
  if (!room_.players.count(actor)) return r.Fail(Cat("master client ", actor, " is not in the room"));
  room_.masterClientId = actor;
  Player record = Record(actor);
  Notify([&](Callbacks& c) { c.OnMasterClientSwitched(record); });
  return true;
}

bool Client::OnRoomChanged(Reader& r) {
  bool open, visible;
  Properties changed;
  if (!(r.Bool(open) && r.Bool(visible) && r.Props(changed) && r.End())) return false;
  if (!InRoom()) return true;
  room_.isOpen = open;
  room_.isVisible = visible;
  for (auto& [k, v] : changed) {
    // The message holds changes, not the full set: null removes a key, other values set it, and
    // keys not named stay. {a: 1, b: 2} changed by {a: null, c: 3} becomes {b: 2, c: 3}. The
    // callback gets the changes, nulls included.
    if (v.isNull()) {
      room_.customProperties.erase(k);
    } else {
      room_.customProperties[k] = v;
    }
  }
  Notify([&](Callbacks& c) { c.OnRoomPropertiesUpdate(changed); });
  return true;
}

// ---------------------------------------------------------------- views

bool Client::OnViewIdBlock(Reader& r) {
  int32_t first;
  if (!(ReadBlock(r, first) && r.End())) return false;
  // Cleared before the room test, so an answer that arrives after leaving does not block requests
  // in the next room.
  viewIdsRequested_ = false;
  if (!InRoom()) return true;
  // A block sent twice is stored once, or its ids would stand in the list of blocks twice.
  if (std::find(viewBlocks_.begin(), viewBlocks_.end(), first) == viewBlocks_.end()) viewBlocks_.push_back(first);
  return true;
}

bool Client::OnEvInstantiate(Reader& r) {
  Creation c;
  if (!(Read(r, c) && r.End())) return false;
  if (!InRoom()) return true;
  if (!room_.players.count(c.creator)) return r.Fail(Cat("creation by player ", c.creator, ", who is not in the room"));
  // The tables are filled before the object is made, so code that runs during the creation finds
  // the record and its ids already taken.
  creations_[c.viewIds.front()] = c;
  for (int id : c.viewIds) usedViewIds_.insert(id);
  InstantiateRemote(c);
  return true;
}

bool Client::OnEvDestroy(Reader& r) {
  int32_t sender, viewId;
  // The sender may be 0 here, while ownership changes, calls, states and voice need at least 1.
  if (!(r.IntIn(sender, 0, kMaxActorNumber, "sender") && r.IntIn(viewId, 1, kMaxViewId, "view id") && r.End()))
    return false;
  if (!InRoom()) return true;
  auto it = creations_.find(viewId);
  if (it != creations_.end()) {
    // The ids are released first, because erasing the entry destroys the list being read. For an
    // id that is not the first of a creation nothing is found, and just the view below is dealt
    // with.
    for (int id : it->second.viewIds) usedViewIds_.erase(id);
    creations_.erase(it);
  }
  if (NetworkView* v = FindView(viewId)) {
    // Taken out of the table before the object is destroyed, so the table does not go on pointing
    // at it.
    views_.erase(viewId);
    engine::Destroy(v->gameObject());
  }
  return true;
}

bool Client::OnEvOwnership(Reader& r) {
  int32_t sender, viewId, owner;
  if (!(r.IntIn(sender, 1, kMaxActorNumber, "sender") && r.IntIn(viewId, 1, kMaxViewId, "view id") &&
        r.IntIn(owner, 0, kMaxActorNumber, "owner") && r.End()))
    return false;
  if (!InRoom()) return true;
  if (viewId <= kMaxSceneViewId) {
    // Scene ids are recorded whether or not the view exists on this client; no view is touched in
    // this branch.
    sceneOwners_[viewId] = owner;
    return true;
  }
  auto it = creations_.find(viewId);
  // The record is updated along with the live view, so the two agree on the owner even when this
  // client lacks the view.
  if (it != creations_.end()) it->second.owner = owner;
  if (NetworkView* v = FindView(viewId)) v->SetOwner(owner);
  return true;
}

bool Client::OnEvRpc(Reader& r) {
  int32_t sender, viewId;
  uint16_t senderRoundTrip;
  std::string method;
  Value args;
  if (!(r.IntIn(sender, 1, kMaxActorNumber, "sender") && r.U16(senderRoundTrip) &&
        r.IntIn(viewId, 1, kMaxViewId, "view id") && r.Str(method, WireLimits::kMaxName) && r.Val(args) && r.End()))
    return false;
  if (!IsValidMethodName(method)) return r.Fail("bad method name");
  // Points into args, which therefore has to outlive the call further down.
  const auto* list = args.get_if<Value::Array>();
  if (!list) return r.Fail("call arguments are not a list");
  if (!InRoom()) return true;
  NetworkView* v = FindView(viewId);
  if (!v) {
    Log::Warning(Cat("NetRelay: remote call '", method, "' for view ", viewId, ", which this client lacks; dropped"));
    // A missing view is not the server's mistake, for the object may just have been destroyed
    // here; hence true, with its own warning.
    return true;
  }
  MessageInfo info;
  info.sender = Record(sender);
  // The sender may have left the room already. The receiver then still gets the actor number, with
  // the rest of the record blank.
  if (!info.sender) info.sender.actorNumber = sender;
  info.viewId = viewId;
  info.senderRoundTripMs = senderRoundTrip;
  // The called method may run game code that destroys objects, this view among them, so the
  // reference spans the call.
  engine::Ref<NetworkView> keep(v);
  v->ReceiveRpc(method, *list, info);
  return true;
}

bool Client::OnEvSerialize(Reader& r) {
  int32_t sender;
  uint16_t n;
  if (!(r.IntIn(sender, 1, kMaxActorNumber, "sender") && r.Count(n, 128, "observed states"))) return false;
  // Gathered first and applied later: if the third of three states is malformed, the first two are
  // not applied either.
  std::vector<std::pair<int32_t, Value>> states;
  for (uint16_t i = 0; i < n; ++i) {
    int32_t viewId;
    Value values;
    if (!(r.IntIn(viewId, 1, kMaxViewId, "view id") && r.Val(values))) return false;
    if (!values.is<Value::Array>()) return r.Fail("observed state is not a list");
    states.emplace_back(viewId, std::move(values));
  }
  if (!r.End()) return false;
  if (!InRoom()) return true;
  MessageInfo info;
  info.sender = Record(sender);
  if (!info.sender) info.sender.actorNumber = sender;
  for (auto& [viewId, values] : states) {
    NetworkView* v = FindView(viewId);
    // The owner's own state counts, so an incoming one must not overwrite a view this client
    // controls. Unknown views are passed over without a warning.
    if (!v || v->IsMine()) continue;
    info.viewId = viewId;
    // get_if cannot give null here, since each value was checked to be a list while reading.
    Value::Array list = *values.get_if<Value::Array>();
    engine::Ref<NetworkView> keep(v);
    v->ReadState(std::move(list), info);
  }
  return true;
}

bool Client::OnEvVoice(Reader& r) {
  int32_t sender;
  uint16_t seq;
  std::vector<uint8_t> frame;
  if (!(r.IntIn(sender, 1, kMaxActorNumber, "sender") && r.U16(seq) && r.ByteArray(frame, kMaxVoiceFrame) && r.End()))
    return false;
  if (!InRoom()) return true;
  // Goes over a copy, so a speaker added or removed while a frame is handled does not upset the
  // loop. If several speakers belong to the sender, each gets the frame.
  for (auto& ref : std::vector<engine::Ref<VoiceSpeaker>>(speakers_)) {
    VoiceSpeaker* s = ref.get();
    if (s && s->ActorNumber() == sender) s->ReceiveFrame(seq, frame);
  }
  return true;
}

bool Client::OnEvLevel(Reader& r) {
  int32_t sender;
  std::string level;
  if (!(r.IntIn(sender, 1, kMaxActorNumber, "sender") && ReadName(r, level, "scene name") && r.End())) return false;
  // With scene syncing turned off, the message is still checked in full and then ignored.
  if (!InRoom() || !automaticallySyncScene) return true;
  engine::World* w = engine::World::Current();
  if (w && w->activeScene().name != level) LoadLevel(level);
  return true;
}

bool Client::OnPong(Reader& r) {
  uint32_t sent;
  int32_t serverRtt;
  if (!(r.U32(sent) && r.I32(serverRtt) && r.End())) return false;
  // Milliseconds since startTime_, the clock against which the echoed send time is measured.
  uint32_t now = static_cast<uint32_t>((Now() - startTime_) * 1000.0);
  uint32_t sample = now - sent;
  // The subtraction is unsigned, so a send time in the future turns into a huge number: now 400
  // and sent 500 gives 4294967196, which this test refuses along with answers over a minute old.
  if (sample > 60000) return r.Fail("answer to a ping never sent");
  // The first sample is taken as it is; later ones weigh one quarter, with + 2 for rounding. A
  // ping of 100 and a sample of 140 give (300 + 140 + 2) / 4 = 110.
  ping_ = !pingMeasured_ ? static_cast<int>(sample) : (ping_ * 3 + static_cast<int>(sample) + 2) / 4;
  pingMeasured_ = true;
  // Limited to what 16 bits can hold, the width in which OnEvRpc reads a sender's round trip.
  serverPing_ = std::clamp(serverRtt, 0, 0xFFFF);
  return true;
}

}  // namespace netrelay
