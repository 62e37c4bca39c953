#include "netrelay/Directory.h"

#include <algorithm>
#include <functional>

#include "engine/Text.h"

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

Directory::Directory(int workers) : workers_(std::max(1, workers)) {
  lobbies_[""].order = nextLobbyOrder_++;
}

// ---------------------------------------------------------------- rooms

Directory::Claim Directory::ClaimRoom(DirectoryRoom& room, const ServerLimits& limits) {
  std::lock_guard lock(mutex_);
  if (rooms_.count(room.name)) return Claim::Taken;
  if (static_cast<int>(rooms_.size()) >= limits.maxRooms) return Claim::TooMany;
  room.order = nextRoomOrder_++;
  rooms_[room.name] = room;
  LobbyLocked(room.lobby).rooms[room.order] = room.name;
  ChangedLocked(room.lobby);
  return Claim::Ok;
}

void Directory::UpdateRoom(const DirectoryRoom& room) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room.name);
  if (it == rooms_.end()) return;
  auto lobby = lobbies_.find(room.lobby);
  if (lobby != lobbies_.end()) lobby->second.roomPlayers += room.active - it->second.active;
  uint64_t order = it->second.order;
  it->second = room;
  it->second.order = order;
  ChangedLocked(room.lobby);
}

void Directory::ReleaseRoom(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(name);
  if (it == rooms_.end()) return;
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

std::vector<DirectoryRoom> Directory::RoomsIn(const std::string& lobbyName, size_t max) {
  std::lock_guard lock(mutex_);
  std::vector<DirectoryRoom> out;
  auto lobby = lobbies_.find(lobbyName);
  if (lobby == lobbies_.end()) return out;
  for (auto& [order, name] : lobby->second.rooms) {
    if (out.size() >= max) break;
    out.push_back(rooms_.at(name));
  }
  return out;
}

int WorkerOfRoom(const std::string& name, size_t workers) {
  return workers ? static_cast<int>(std::hash<std::string>{}(name) % workers) : 0;
}

int Directory::WorkerFor(const std::string& name) const { return WorkerOfRoom(name, static_cast<size_t>(workers_)); }

RoomPlace Directory::PlaceForNewRoom(const std::string& name) { return RoomPlace{WorkerFor(name), "", 0}; }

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
  if (lobbies_.count(name)) return true;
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
  if (delta < 0) ForgetLobbyIfUnusedLocked(name);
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
  return it == lobbies_.end() ? 0 : it->second.listVersion;
}

}  // namespace netrelay
