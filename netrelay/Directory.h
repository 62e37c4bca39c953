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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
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
  std::vector<uint8_t> listEntry;  // its entry of a room list as sent, kept with its counts

  bool IsFull() const { return maxPlayers > 0 && players >= maxPlayers; }
  RoomInfo Info() const;
  void MakeListEntry();
};

// What a random join asks for.
struct RandomJoin {
  Properties expected;      // properties the room must hold with these values
  int expectedMaxPlayers = 0;  // 0: any
  MatchingMode matching = MatchingMode::FillRoom;
  // An open, visible room with a free place and somebody in it to meet.
  bool Fits(const DirectoryRoom& room) const;
};

// Where the directory's answers to a worker go: they are handled in that
// worker's own frame. A directory that must ask another server answers later,
// from a thread of its own, so that no worker waits on it; a node alone
// answers at once.
class Mailbox {
 public:
  virtual ~Mailbox() = default;
  virtual void Post(std::function<void()> answer) = 0;
};

// Where a new room goes.
struct Placement {
  enum class Outcome { Here, Elsewhere, Taken, TooMany, Unavailable };
  Outcome outcome = Outcome::Unavailable;
  RoomPlace place;     // Elsewhere: the worker or node it goes to, its name held for it there
  uint64_t order = 0;  // Here: the room is in the directory, in this place of the creation order
};

// What other nodes did in a lobby too lately for their last heartbeat: the
// rooms they made and the names of those they closed.
struct FreshRooms {
  std::vector<DirectoryRoom> made;
  std::set<std::string> closed;
};

// Where a room of that name is.
struct Location {
  bool reachable = true;          // false: the directory could not be asked, and nothing is known
  std::optional<RoomPlace> place;  // none: no such room
};

class Directory {
 public:
  explicit Directory(int workers);
  virtual ~Directory() = default;
  // Ends whatever it does in threads of its own: no answer comes after it.
  virtual void Close() {}

  // ---- rooms
  enum class Claim { Ok, Taken, TooMany };
  // Takes the name for a new room of this node (its order is filled in).
  Claim ClaimRoom(DirectoryRoom& room, const ServerLimits& limits);
  // A new room that the worker `worker` was asked for: placed, and when it
  // stays there, claimed (answered through `reply`).
  virtual void PlaceRoom(DirectoryRoom room, int worker, const ServerLimits& limits, Mailbox& reply,
                         std::function<void(const Placement&)> done);
  // The place of a room that is not on the asking worker.
  virtual void Locate(const std::string& name, Mailbox& reply, std::function<void(const Location&)> done);
  // Rooms of the lobby that other nodes made or closed too lately for their
  // last heartbeat, so that players who enter together meet (none for a node alone).
  virtual void AskFresh(const std::string& lobby, Mailbox& reply, std::function<void(const FreshRooms&)> done);
  // Everything of the room but its order (a change of its properties or flags).
  virtual void UpdateRoom(const DirectoryRoom& room);
  // Its players come or go.
  virtual void UpdateCounts(const std::string& name, int active, int players);
  virtual void ReleaseRoom(const std::string& name);
  std::optional<DirectoryRoom> FindRoom(const std::string& name);  // of this node
  // The answer to a lobby's room list: its oldest rooms that show, ready made
  // and made again only when the lobby has changed since, so that an answer
  // costs the same however large the rooms' properties are.
  std::shared_ptr<const std::vector<uint8_t>> RoomListMessage(const std::string& lobby);
  // The room a random join goes to: the oldest that fits, or any of them
  // (the rooms are looked at where they are, not copied).
  struct Choice {
    std::string name;
    RoomPlace place;
  };
  // `fresh`: what other nodes did since their last heartbeat.
  std::optional<Choice> ChooseRoom(const std::string& lobby, const RandomJoin& ask, std::mt19937_64& rng,
                                   const FreshRooms& fresh = {});
  // The worker of this node that hosts a room of this name.
  int WorkerFor(const std::string& name) const;
  bool NameInUse(const std::string& name);  // on this node

  // ---- lobbies (the default lobby "" always exists)
  // The lobby, brought into being for the client `maker` (at `address`) when
  // it is new; false past the server's, the client's or its address's lobby
  // limit (why says which).
  bool EnsureLobby(const std::string& name, uint64_t maker, uint32_t address, const ServerLimits& limits,
                   std::string& why);
  void AddLobbyMembers(const std::string& name, int delta);
  void ForgetLobbyIfUnused(const std::string& name);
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
    std::map<uint64_t, const DirectoryRoom*> rooms;  // this node's, by creation order
    uint64_t listVersion = 1;
    std::shared_ptr<const std::vector<uint8_t>> list;  // the room list as of listMadeAt
    uint64_t listMadeAt = 0;
  };
  Lobby& LobbyLocked(const std::string& name);
  // Other nodes' rooms of a lobby in creation order (none for a node alone).
  virtual const std::vector<const DirectoryRoom*>* RemoteRoomsLocked(const std::string&) const { return nullptr; }
  // A room of this node, or one of another that its last heartbeat brought.
  virtual bool KnownLocked(const std::string& name) const { return rooms_.count(name) > 0; }
  // Every room of the lobby, this node's and others', in creation order,
  // until visit returns false.
  template <class Visit>
  void EachRoomLocked(const std::string& lobby, Visit visit) const;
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
