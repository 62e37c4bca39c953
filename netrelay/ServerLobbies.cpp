// Lobbies of the relay server: membership, the statistics kept as counts that
// change with every join and leave (so an answer costs one pass over the
// lobbies), and the room lists, which go out at most once per list interval.

#include <algorithm>

#include "engine/Log.h"
#include "engine/Text.h"
#include "netrelay/Enet.h"
#include "netrelay/ServerImpl.h"

namespace netrelay {

using engine::Cat;

Lobby* Server::Impl::EnsureLobby(const std::string& name, ServerConn* c, std::string& why) {
  auto it = lobbies.find(name);
  if (it != lobbies.end()) return &it->second;
  if (!name.empty() && static_cast<int>(lobbies.size()) - 1 >= limits().maxLobbies) {
    why = "the server holds the most lobbies it may";
    return nullptr;
  }
  if (c && c->lobbiesMade >= limits().maxLobbiesPerClient) {
    why = Cat("a client may bring at most ", limits().maxLobbiesPerClient, " lobbies into being");
    return nullptr;
  }
  Lobby& lobby = lobbies[name];
  lobby.order = nextLobbyOrder++;
  if (c) {
    lobby.madeBy = c->id;
    ++c->lobbiesMade;
  }
  statsDirty = true;
  return &lobby;
}

void Server::Impl::ForgetLobbyIfUnused(const std::string& name) {
  auto it = lobbies.find(name);
  if (name.empty() || it == lobbies.end() || !it->second.members.empty() || !it->second.rooms.empty()) return;
  if (ServerConn* maker = Conn(it->second.madeBy)) --maker->lobbiesMade;
  lobbies.erase(it);
  roomListDirty.erase(name);
  statsDirty = true;
}

void Server::Impl::SetLobbyMembership(ServerConn& c, bool inLobby, const std::string& name) {
  if (c.inLobby) {
    auto it = lobbies.find(c.lobby);
    if (it != lobbies.end()) it->second.members.erase(c.id);
    c.inLobby = false;
    statsDirty = true;
    ForgetLobbyIfUnused(c.lobby);
  }
  if (!inLobby) return;
  auto it = lobbies.find(name);
  if (it == lobbies.end()) return;
  it->second.members.insert(c.id);
  c.inLobby = true;
  c.lobby = name;
  statsDirty = true;
}

void Server::Impl::AddRoomPlayers(ServerRoom& room, int delta) {
  room.active += delta;
  auto it = lobbies.find(room.lobby);
  if (it != lobbies.end()) it->second.roomPlayers += delta;
  statsDirty = true;
  roomListDirty.insert(room.lobby);
}

std::vector<LobbyStatistics> Server::Impl::Stats() const {
  std::vector<std::pair<uint64_t, const std::string*>> ordered;
  for (auto& [name, lobby] : lobbies) ordered.emplace_back(lobby.order, &name);
  std::sort(ordered.begin(), ordered.end());
  std::vector<LobbyStatistics> out;
  out.reserve(ordered.size());
  for (auto& [order, name] : ordered) {
    const Lobby& lobby = lobbies.at(*name);
    LobbyStatistics s;
    s.name = *name;
    s.playerCount = static_cast<int>(lobby.members.size()) + lobby.roomPlayers;
    s.roomCount = static_cast<int>(lobby.rooms.size());
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<uint8_t> Server::Impl::StatsMessage() const {
  auto stats = Stats();
  // The lobby limit keeps the list within one message; the cut is a last guard.
  if (stats.size() > kMaxLobbiesInStats) stats.resize(kMaxLobbiesInStats);
  MessageWriter m(Msg::LobbyStats);
  m.U16(static_cast<uint16_t>(stats.size()));
  for (auto& s : stats) Write(m, s);
  return m.Finish();
}

std::vector<uint8_t> Server::Impl::RoomListMessage(const std::string& lobbyName) const {
  std::vector<const ServerRoom*> listed;
  auto lobby = lobbies.find(lobbyName);
  if (lobby != lobbies.end()) {
    for (auto& [order, name] : lobby->second.rooms) {
      const ServerRoom& room = rooms.at(name);
      if (room.options.isVisible) listed.push_back(&room);
      if (listed.size() == kMaxRoomsInList) break;  // the oldest rooms
    }
  }
  MessageWriter m(Msg::RoomList);
  m.Str(lobbyName);
  m.U16(static_cast<uint16_t>(listed.size()));
  for (const ServerRoom* room : listed) {
    RoomInfo info;
    info.name = room->name;
    info.playerCount = room->active;
    info.maxPlayers = room->options.maxPlayers;
    info.isOpen = room->options.isOpen;
    for (auto& key : room->options.customRoomPropertiesForLobby) {
      auto it = room->options.customRoomProperties.find(key);
      if (it != room->options.customRoomProperties.end()) info.customProperties.insert(*it);
    }
    Write(m, info);
  }
  return m.Finish();
}

void Server::Impl::SendStats(ServerConn& c) { SendBytes(c, kChannelReliable, StatsMessage()); }

void Server::Impl::SendRoomList(ServerConn& c) { SendBytes(c, kChannelReliable, RoomListMessage(c.lobby)); }

void Server::Impl::Broadcasts() {
  uint64_t now = Now();
  if ((!statsDirty && roomListDirty.empty()) || now < nextListsAt) return;
  nextListsAt = now + static_cast<uint64_t>(limits().listIntervalMs);
  if (statsDirty) {
    statsDirty = false;
    std::vector<ServerConn*> to;
    for (auto& [id, c] : conns) {
      if (c.peer && c.hello && c.wantStats && c.room.empty() && !c.closing) to.push_back(&c);
    }
    // Made once for everybody on the master server.
    if (!to.empty()) SendToMany(to, kChannelReliable, StatsMessage());
  }
  for (const std::string& name : roomListDirty) {
    auto lobby = lobbies.find(name);
    if (lobby == lobbies.end() || lobby->second.members.empty()) continue;
    std::vector<ServerConn*> to;
    for (uint32_t id : lobby->second.members) {
      if (ServerConn* c = Conn(id); c && c->peer && !c->closing) to.push_back(c);
    }
    SendToMany(to, kChannelReliable, RoomListMessage(name));
  }
  roomListDirty.clear();
}

void Server::Impl::Housekeeping() {
  uint64_t now = Now();
  for (auto it = expiring.begin(); it != expiring.end();) {
    auto room = rooms.find(*it);
    if (room == rooms.end()) {
      it = expiring.erase(it);
      continue;
    }
    ServerRoom& r = room->second;
    std::vector<int> expired;
    for (auto& [actor, p] : r.players) {
      if (!p.conn && now - p.inactiveSince >= static_cast<uint64_t>(std::max(0, r.options.playerTtlMs)))
        expired.push_back(actor);
    }
    for (int actor : expired) RemovePlayer(r, actor, false);
    bool closed = false;
    if (r.players.empty()) {
      if (r.emptySince == 0) r.emptySince = now ? now : 1;
      if (now - r.emptySince >= static_cast<uint64_t>(r.options.emptyRoomTtlMs)) {
        std::string name = *it;
        it = expiring.erase(it);
        CloseRoom(name);
        closed = true;
      }
    } else {
      r.emptySince = 0;
    }
    if (closed) continue;
    bool stillExpiring = r.players.empty() || r.active < static_cast<int>(r.players.size());
    it = stillExpiring ? std::next(it) : expiring.erase(it);
  }
}

bool Server::Impl::OnJoinLobby(ServerConn& c, Reader& r) {
  std::string name;
  if (!(ReadName(r, name, "lobby name", true) && r.End())) return false;
  if (!c.room.empty()) {
    Refuse(c, Msg::JoinLobby, ErrorCode::InvalidOperation, "A lobby cannot be joined from inside a room");
    return true;
  }
  bool same = c.inLobby && c.lobby == name;
  if (!same) {
    std::string why;
    if (!EnsureLobby(name, &c, why)) {
      Refuse(c, Msg::JoinLobby, ErrorCode::LimitReached, why);
      return true;
    }
    SetLobbyMembership(c, true, name);
  }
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
  SetLobbyMembership(c, false);
  MessageWriter m(Msg::LobbyLeft);
  Send(c, m);
  return true;
}

}  // namespace netrelay
