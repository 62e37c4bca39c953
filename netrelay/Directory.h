#pragma once
// What the workers of one relay node share, so that every client sees one set
// of lobbies: the rooms by name (unique across lobbies and workers) with what a
// room list and matchmaking need, the lobbies with their statistics, and the
// memory all rooms hold. Thread-safe: every worker calls it from its own thread.
//
// A cluster directory (ClusterDirectory) adds the rooms and lobbies of other
// nodes through a shared store; without one a node runs alone.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "netrelay/AddressTally.h"
#include "netrelay/ServerLimits.h"
#include "netrelay/Types.h"

namespace netrelay {

// Where a room lives: a worker of this node, or another node.
struct RoomPlace {
  int worker = 0;
  std::string host;  // another node's address; empty on this node
  int port = 0;      // another node's port of that worker
  bool remote() const { return !host.empty(); }
};

// The worker, of a node with that many, that hosts a room of this name. Every
// worker and every node of a cluster works it out the same way, so a room's
// players are all sent to one place without asking.
int WorkerOfRoom(const std::string& name, size_t workers);

struct DirectoryRoom {
  std::string name;
  std::string lobby;
  uint64_t order = 0;  // creation order
  RoomPlace place;
  int active = 0;   // players with a connection
  int players = 0;  // inactive ones too: they keep their place
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  Properties properties;       // what random joins match (another node's: those shown in the lobby)
  Properties lobbyProperties;  // what the room list shows

  bool IsFull() const { return maxPlayers > 0 && players >= maxPlayers; }
  RoomInfo Info() const;
};

class Directory {
 public:
  explicit Directory(int workers);
  virtual ~Directory() = default;

  // ---- rooms
  enum class Claim { Ok, Taken, TooMany, Unavailable };
  // Takes the name for a new room (its order is filled in).
  virtual Claim ClaimRoom(DirectoryRoom& room, const ServerLimits& limits);
  virtual void UpdateRoom(const DirectoryRoom& room);
  virtual void ReleaseRoom(const std::string& name);
  virtual std::optional<DirectoryRoom> FindRoom(const std::string& name);
  // The rooms of a lobby in creation order, at most max.
  virtual std::vector<DirectoryRoom> RoomsIn(const std::string& lobby, size_t max = SIZE_MAX);
  // The worker of this node that hosts a room of this name.
  int WorkerFor(const std::string& name) const;
  // Where a new room should go: this node, unless another is clearly less loaded.
  virtual RoomPlace PlaceForNewRoom(const std::string& name);
  virtual bool NameInUse(const std::string& name);

  // ---- lobbies (the default lobby "" always exists)
  // The lobby, brought into being for the client `maker` (at `address`) when
  // it is new; false past the server's, the client's or its address's lobby
  // limit (why says which).
  bool EnsureLobby(const std::string& name, uint64_t maker, uint32_t address, const ServerLimits& limits,
                   std::string& why);
  void AddLobbyMembers(const std::string& name, int delta);
  virtual std::vector<LobbyStatistics> Stats();
  uint64_t statsVersion() const { return statsVersion_.load(); }
  uint64_t ListVersion(const std::string& lobby);
  int LobbiesMadeBy(uint64_t maker);

  // The port of each worker of this node (set before any worker runs).
  std::vector<int> workerPorts;

  // ---- totals of the node
  std::atomic<size_t> memory{0};  // estimated bytes all rooms hold
  AddressTally addresses;         // what each address's clients hold
  size_t RoomCount();

 protected:
  struct Lobby {
    uint64_t order = 0;
    uint64_t maker = 0;  // the client that brought it into being (0: the server)
    uint32_t makerAddress = 0;
    int members = 0;     // clients in the lobby, on the master server
    int roomPlayers = 0;  // active players in its rooms
    std::map<uint64_t, std::string> rooms;  // by creation order
    uint64_t listVersion = 1;
  };
  Lobby& LobbyLocked(const std::string& name);
  void ForgetLobbyIfUnusedLocked(const std::string& name);
  void ChangedLocked(const std::string& lobby);

  std::mutex mutex_;
  int workers_;
  std::map<std::string, DirectoryRoom> rooms_;
  std::map<std::string, Lobby> lobbies_;
  std::map<uint64_t, int> lobbiesMade_;
  std::map<uint32_t, int> lobbiesMadeAt_;  // by the clients of each address
  uint64_t nextRoomOrder_ = 1;
  uint64_t nextLobbyOrder_ = 1;
  std::atomic<uint64_t> statsVersion_{1};
};

}  // namespace netrelay
