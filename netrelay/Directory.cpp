/*
 * Keeps a table of rooms by name and a table of lobbies under one mutex, and answers room lists,
 * random joins and statistics from them. A room enters through ClaimRoom, changes through
 * UpdateRoom and UpdateCounts, and leaves through ReleaseRoom. Its lobby points to it by creation
 * order, so both tables must change under the same lock. These changes raise version numbers,
 * which tell whether a lobby's cached list is stale. Methods ending in Locked expect the caller to
 * hold the mutex, which is not recursive.
 */
#include "netrelay/Directory.h"

#include <algorithm>
#include <functional>

#include "engine/Text.h"
#include "netrelay/Protocol.h"

namespace netrelay {

RoomInfo DirectoryRoom::Info() const {
  RoomInfo info;
  info.name = name;
  info.playerCount = active;
  info.maxPlayers = maxPlayers;
  info.isOpen = isOpen;
  info.customProperties = lobbyProperties;
  return info;
}

// Bakes the present counts and flags into bytes, so it must run again whenever one of them
// changes, or room lists go on showing the old values.
void DirectoryRoom::MakeListEntry() {
  Writer w;
  Write(w, Info());
  listEntry = std::move(w.buffer());
}

bool RandomJoin::Fits(const DirectoryRoom& room) const {
  // Fullness counts inactive players, the next check only active ones: with maxPlayers 4, a room
  // of 4 players with 1 active is full, and one of 2 players with none active is turned down as
  // deserted.
  if (!room.isOpen || !room.isVisible || room.IsFull()) return false;
  if (room.active == 0) return false;  // nobody there to meet
  if (expectedMaxPlayers != 0 && room.maxPlayers != expectedMaxPlayers) return false;
  return std::all_of(expected.begin(), expected.end(), [&](const auto& kv) {
    auto it = room.properties.find(kv.first);
    return it != room.properties.end() && it->second == kv.second;
  });
}

Directory::Directory(int workers) : workers_(std::max(1, workers)) {
  lobbies_[""].order = nextLobbyOrder_++;
}

// ---------------------------------------------------------------- rooms

Directory::Claim Directory::ClaimRoom(DirectoryRoom& room, const ServerLimits& limits) {
  std::lock_guard lock(mutex_);
  if (rooms_.count(room.name)) return Claim::Taken;
  if (static_cast<int>(rooms_.size()) >= limits.maxRooms) return Claim::TooMany;
  room.order = nextRoomOrder_++;
  room.MakeListEntry();
  // The lobby keeps a pointer to this stored copy. That holds because a std::map never moves its
  // elements; a container that does would leave the pointers dangling.
  DirectoryRoom& kept = rooms_[room.name] = room;
  LobbyLocked(room.lobby).rooms[room.order] = &kept;
  ChangedLocked(room.lobby);
  return Claim::Ok;
}

void Directory::UpdateRoom(const DirectoryRoom& room) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room.name);
  if (it == rooms_.end()) return;
  auto lobby = lobbies_.find(room.lobby);
  // Only the difference is added, so this must come before the stored room is overwritten: going
  // from 3 active players to 5 adds 2.
  if (lobby != lobbies_.end()) lobby->second.roomPlayers += room.active - it->second.active;
  // The order is the room's key in its lobby, and ReleaseRoom erases by it, so the stored one
  // outlives whatever order the caller's copy carries.
  uint64_t order = it->second.order;
  it->second = room;
  it->second.order = order;
  it->second.MakeListEntry();
  ChangedLocked(room.lobby);
}

void Directory::UpdateCounts(const std::string& name, int active, int players) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(name);
  if (it == rooms_.end()) return;
  DirectoryRoom& room = it->second;
  auto lobby = lobbies_.find(room.lobby);
  if (lobby != lobbies_.end()) lobby->second.roomPlayers += active - room.active;
  room.active = active;
  room.players = players;
  room.MakeListEntry();
  ChangedLocked(room.lobby);
}

void Directory::ReleaseRoom(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(name);
  if (it == rooms_.end()) return;
  // Copied, because the name is still needed after the room that holds it is erased.
  std::string lobbyName = it->second.lobby;
  auto lobby = lobbies_.find(lobbyName);
  if (lobby != lobbies_.end()) {
    lobby->second.roomPlayers -= it->second.active;
    lobby->second.rooms.erase(it->second.order);
  }
  rooms_.erase(it);
  ChangedLocked(lobbyName);
  ForgetLobbyIfUnusedLocked(lobbyName);
}

std::optional<DirectoryRoom> Directory::FindRoom(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(name);
  if (it == rooms_.end()) return std::nullopt;
  return it->second;
}

bool Directory::NameInUse(const std::string& name) {
  std::lock_guard lock(mutex_);
  return rooms_.count(name) > 0;
}

template <class Visit>
void Directory::EachRoomLocked(const std::string& lobbyName, Visit visit) const {
  static const std::map<uint64_t, const DirectoryRoom*> kNone;
  auto lobby = lobbies_.find(lobbyName);
  const auto& mine = lobby == lobbies_.end() ? kNone : lobby->second.rooms;
  const std::vector<const DirectoryRoom*>* others = RemoteRoomsLocked(lobbyName);
  // Two lists, each in creation order, merged.
  auto here = mine.begin();
  size_t there = 0, remote = others ? others->size() : 0;
  while (here != mine.end() || there < remote) {
    // On equal orders this node's room goes first. With orders 3 and 7 here and 5 there, the
    // visits run 3, 5, 7. Testing for the end of the remote list first also keeps a null list from
    // being read.
    bool takeHere = there == remote || (here != mine.end() && here->first <= (*others)[there]->order);
    const DirectoryRoom& room = takeHere ? *(here++)->second : *(*others)[there++];
    if (!visit(room)) return;
  }
}

std::shared_ptr<const std::vector<uint8_t>> Directory::RoomListMessage(const std::string& lobbyName) {
  std::lock_guard lock(mutex_);
  auto known = lobbies_.find(lobbyName);
  Lobby* lobby = known == lobbies_.end() ? nullptr : &known->second;
  // Versions start at 1 and listMadeAt at 0, so a new lobby's list is built on first request.
  // Callers share the bytes, and a list already handed out stays valid after a newer one replaces
  // it.
  if (lobby && lobby->list && lobby->listMadeAt == lobby->listVersion) return lobby->list;
  std::vector<const DirectoryRoom*> listed;
  EachRoomLocked(lobbyName, [&](const DirectoryRoom& room) {
    if (room.isVisible) listed.push_back(&room);
    return listed.size() < kMaxRoomsInList;  // the oldest rooms
  });
  MessageWriter m(Msg::RoomList);
  m.Str(lobbyName);
  m.U16(static_cast<uint16_t>(listed.size()));
  for (const DirectoryRoom* room : listed) m.Raw(room->listEntry.data(), room->listEntry.size());
  auto list = std::make_shared<const std::vector<uint8_t>>(std::move(m.Finish()));
  if (lobby) {
    lobby->list = list;
    lobby->listMadeAt = lobby->listVersion;
  }
  return list;
}

std::optional<Directory::Choice> Directory::ChooseRoom(const std::string& lobby, const RandomJoin& ask,
                                                        std::mt19937_64& rng, const FreshRooms& fresh) {
  std::lock_guard lock(mutex_);
  const DirectoryRoom* chosen = nullptr;
  size_t fits = 0;
  // With three fitting rooms, the third is taken with chance 1/3, and the first survives with 1/2
  // times 2/3, also 1/3. Other matching modes stop at the first fit, so nothing is drawn.
  auto consider = [&](const DirectoryRoom& room) {
    if (!ask.Fits(room)) return true;
    // Any of them alike: each fitting room replaces the choice with a chance of one in its count.
    if (++fits == 1 || std::uniform_int_distribution<size_t>(1, fits)(rng) == 1) chosen = &room;
    return ask.matching == MatchingMode::Random;  // else the oldest
  };
  bool goOn = true;
  EachRoomLocked(lobby, [&](const DirectoryRoom& room) {
    // Another node's room closed since the last heartbeat brought it is gone.
    if (room.place.remote() && fresh.closed.count(room.name)) return true;
    return goOn = consider(room);
  });
  // The fresh rooms are the newest; those the last heartbeat brought are looked at already.
  for (size_t i = 0; goOn && i < fresh.made.size(); ++i) {
    const std::string& name = fresh.made[i].name;
    // A known room was weighed in the walk above, and weighing it again would double its chance. A
    // name also listed as closed was skipped there if remote, so a room made anew under it gets
    // its turn here.
    if (!KnownLocked(name) || fresh.closed.count(name)) goOn = consider(fresh.made[i]);
  }
  if (!chosen) return std::nullopt;
  return Choice{chosen->name, chosen->place};
}

int WorkerOfRoom(const std::string& name, size_t workers) {
  // The remainder is taken unsigned, so the index is never negative: hash 10 with 4 workers gives
  // worker 2.
  return workers ? static_cast<int>(std::hash<std::string>{}(name) % workers) : 0;
}

int Directory::WorkerFor(const std::string& name) const { return WorkerOfRoom(name, static_cast<size_t>(workers_)); }

void Directory::PlaceRoom(DirectoryRoom room, int worker, const ServerLimits& limits, Mailbox&,
                          std::function<void(const Placement&)> done) {
  Placement p;
  p.place.worker = WorkerFor(room.name);
  if (p.place.worker != worker) {
    // Nothing is claimed in this case; the claim is made when the call comes with the worker the
    // name hashes to.
    p.outcome = Placement::Outcome::Elsewhere;
  } else {
    switch (ClaimRoom(room, limits)) {
      case Claim::Ok: p.outcome = Placement::Outcome::Here; break;
      case Claim::Taken: p.outcome = Placement::Outcome::Taken; break;
      case Claim::TooMany: p.outcome = Placement::Outcome::TooMany; break;
    }
    p.order = room.order;
  }
  // Runs before PlaceRoom returns but after ClaimRoom has let go of the mutex, so the callback may
  // call the directory again.
  done(p);
}

void Directory::Locate(const std::string& name, Mailbox&, std::function<void(const Location&)> done) {
  Location where;
  if (auto room = FindRoom(name)) where.place = room->place;
  done(where);
}

void Directory::AskFresh(const std::string&, Mailbox&, std::function<void(const FreshRooms&)> done) { done({}); }

size_t Directory::RoomCount() {
  std::lock_guard lock(mutex_);
  return rooms_.size();
}

// ---------------------------------------------------------------- lobbies

Directory::Lobby& Directory::LobbyLocked(const std::string& name) {
  auto [it, added] = lobbies_.try_emplace(name);
  if (added) it->second.order = nextLobbyOrder_++;
  return it->second;
}

void Directory::ChangedLocked(const std::string& lobby) {
  auto it = lobbies_.find(lobby);
  if (it != lobbies_.end()) ++it->second.listVersion;
  ++statsVersion_;
}

void Directory::ForgetLobbyIfUnusedLocked(const std::string& name) {
  auto it = lobbies_.find(name);
  if (name.empty() || it == lobbies_.end() || it->second.members > 0 || !it->second.rooms.empty()) return;
  // Lobbies with maker 0 were never counted. For others the client and its address each get one
  // back, and a count that reaches zero is dropped so the maps do not grow.
  if (uint64_t maker = it->second.maker) {
    if (--lobbiesMade_[maker] <= 0) lobbiesMade_.erase(maker);
    if (--lobbiesMadeAt_[it->second.makerAddress] <= 0) lobbiesMadeAt_.erase(it->second.makerAddress);
  }
  lobbies_.erase(it);
  ++statsVersion_;
}

bool Directory::EnsureLobby(const std::string& name, uint64_t maker, uint32_t address, const ServerLimits& limits,
                            std::string& why) {
  std::lock_guard lock(mutex_);
  // Limits apply only to new lobbies; an existing one is accepted even when they are reached.
  if (lobbies_.count(name)) return true;
  // The default lobby does not count: with maxLobbies 2, a table of 3 refuses and a table of 2
  // still takes one.
  if (static_cast<int>(lobbies_.size()) - 1 >= limits.maxLobbies) {
    why = "the server holds the most lobbies it may";
    return false;
  }
  if (maker && lobbiesMade_[maker] >= limits.maxLobbiesPerClient) {
    why = engine::Cat("a client may bring at most ", limits.maxLobbiesPerClient, " lobbies into being");
    return false;
  }
  if (maker && lobbiesMadeAt_[address] >= limits.maxLobbiesPerAddress) {
    why = engine::Cat("the clients of one address may bring at most ", limits.maxLobbiesPerAddress,
                      " lobbies into being");
    return false;
  }
  Lobby& lobby = LobbyLocked(name);
  lobby.maker = maker;
  lobby.makerAddress = address;
  if (maker) {
    ++lobbiesMade_[maker];
    ++lobbiesMadeAt_[address];
  }
  ++statsVersion_;
  return true;
}

void Directory::AddLobbyMembers(const std::string& name, int delta) {
  std::lock_guard lock(mutex_);
  auto it = lobbies_.find(name);
  if (it == lobbies_.end()) return;
  it->second.members += delta;
  ++statsVersion_;
  // Checked only when members leave, since a lobby just made by EnsureLobby has neither members
  // nor rooms yet.
  if (delta < 0) ForgetLobbyIfUnusedLocked(name);
}

void Directory::ForgetLobbyIfUnused(const std::string& name) {
  std::lock_guard lock(mutex_);
  ForgetLobbyIfUnusedLocked(name);
}

int Directory::LobbiesMadeBy(uint64_t maker) {
  std::lock_guard lock(mutex_);
  auto it = lobbiesMade_.find(maker);
  return it == lobbiesMade_.end() ? 0 : it->second;
}

std::vector<LobbyStatistics> Directory::Stats() {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<uint64_t, const std::string*>> ordered;
  for (auto& [name, lobby] : lobbies_) ordered.emplace_back(lobby.order, &name);
  // The map runs by name, so the entries are sorted into the order the lobbies were made.
  std::sort(ordered.begin(), ordered.end());
  std::vector<LobbyStatistics> out;
  out.reserve(ordered.size());
  for (auto& [order, name] : ordered) {
    const Lobby& lobby = lobbies_.at(*name);
    out.push_back({*name, lobby.members + lobby.roomPlayers, static_cast<int>(lobby.rooms.size())});
  }
  return out;
}

uint64_t Directory::ListVersion(const std::string& lobby) {
  std::lock_guard lock(mutex_);
  auto it = lobbies_.find(lobby);
  // No existing lobby has version 0, so it marks an unknown one.
  return it == lobbies_.end() ? 0 : it->second.listVersion;
}

}  // namespace netrelay
