// Lobbies of the relay server: this worker's members of each lobby, the
// statistics and room lists from the node's directory (counts that change with
// every join and leave, so an answer costs one pass over the lobbies), which go
// out at most once per list interval.

#include <algorithm>

#include "engine/Log.h"
#include "engine/Text.h"
#include "netrelay/Enet.h"
#include "netrelay/ServerImpl.h"

namespace netrelay {

using engine::Cat;

void Worker::SetLobbyMembership(ServerConn& c, bool inLobby, const std::string& name) {
  if (c.inLobby) {
    auto it = lobbyMembers.find(c.lobby);
    if (it != lobbyMembers.end()) {
      it->second.erase(c.id);
      if (it->second.empty()) {
        lobbyMembers.erase(it);
        sentListVersion.erase(c.lobby);
      }
    }
    c.inLobby = false;
    dir.AddLobbyMembers(c.lobby, -1);
  }
  if (!inLobby) return;
  lobbyMembers[name].insert(c.id);
  c.inLobby = true;
  c.lobby = name;
  dir.AddLobbyMembers(name, +1);
}

void Worker::AddRoomPlayers(ServerRoom& room, int delta) {
  room.active += delta;
  PublishCounts(room);
}

void Worker::PublishCounts(const ServerRoom& room) {
  dir.UpdateCounts(room.name, room.active, static_cast<int>(room.players.size()));
}

DirectoryRoom Worker::EntryOf(const std::string& name, const std::string& lobby, const RoomOptions& o, int active,
                              int players) const {
  DirectoryRoom d;
  d.name = name;
  d.lobby = lobby;
  d.place.worker = index;
  d.active = active;
  d.players = players;
  d.maxPlayers = o.maxPlayers;
  d.isOpen = o.isOpen;
  d.isVisible = o.isVisible;
  d.properties = o.customRoomProperties;
  d.lobbyProperties = o.LobbyProperties();
  return d;
}

void Worker::Publish(const ServerRoom& room) {
  dir.UpdateRoom(EntryOf(room.name, room.lobby, room.options, room.active, static_cast<int>(room.players.size())));
}

std::vector<uint8_t> Worker::StatsMessage() {
  auto stats = dir.Stats();
  // The lobby limit keeps the list within one message; the cut is a last guard.
  if (stats.size() > kMaxLobbiesInStats) stats.resize(kMaxLobbiesInStats);
  MessageWriter m(Msg::LobbyStats);
  m.U16(static_cast<uint16_t>(stats.size()));
  for (auto& s : stats) Write(m, s);
  return m.Finish();
}

void Worker::SendStats(ServerConn& c) { Answer(c, StatsMessage()); }

void Worker::SendRoomList(ServerConn& c) {
  // The first member here gets the list as it is now; changes come after it.
  auto members = lobbyMembers.find(c.lobby);
  if (members != lobbyMembers.end() && members->second.size() == 1) sentListVersion[c.lobby] = dir.ListVersion(c.lobby);
  Answer(c, *dir.RoomListMessage(c.lobby));
}

// Statistics and the room lists of lobbies that changed, on whatever worker
// they changed, go to this worker's clients at most once per list interval.
void Worker::Broadcasts() {
  uint64_t now = Now();
  if (now < nextListsAt) return;
  uint64_t statsVersion = dir.statsVersion();
  bool sentSomething = false;
  if (statsVersion != sentStatsVersion) {
    sentStatsVersion = statsVersion;
    sentSomething = true;
    std::vector<ServerConn*> to;
    for (auto& [id, c] : conns) {
      if (c.Reachable() && c.hello && c.wantStats && c.room.empty()) to.push_back(&c);
    }
    // Made once for everybody on the master server.
    if (!to.empty()) SendToMany(to, kChannelReliable, StatsMessage());
  }
  for (auto& [name, members] : lobbyMembers) {
    uint64_t version = dir.ListVersion(name);
    uint64_t& sent = sentListVersion[name];
    if (version == sent) continue;
    sent = version;
    sentSomething = true;
    std::vector<ServerConn*> to;
    for (uint32_t id : members) {
      if (ServerConn* c = Conn(id); c && c->Reachable()) to.push_back(c);
    }
    SendToMany(to, kChannelReliable, *dir.RoomListMessage(name));
  }
  if (sentSomething) nextListsAt = now + static_cast<uint64_t>(limits().listIntervalMs);
}

void Worker::Housekeeping() {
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

bool Worker::OnJoinLobby(ServerConn& c, Reader& r) {
  std::string name;
  if (!(ReadName(r, name, "lobby name", true) && r.End())) return false;
  if (!c.room.empty()) {
    Refuse(c, Msg::JoinLobby, ErrorCode::InvalidOperation, "A lobby cannot be joined from inside a room");
    return true;
  }
  bool same = c.inLobby && c.lobby == name;
  if (!same) {
    std::string why;
    if (!dir.EnsureLobby(name, MakerKey(c), c.address, limits(), why)) {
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

bool Worker::OnLeaveLobby(ServerConn& c, Reader& r) {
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
