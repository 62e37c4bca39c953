#pragma once
// The directory of a relay node in a cluster: what the node's workers share
// (Directory), plus the other nodes' rooms and lobbies, through a Redis server
// that every node of the cluster uses.
//
// In Redis (keys under "netrelay:"):
//   node:ID          "host port,port,... load", expiring a few seconds after the
//                    node's last heartbeat: a node that dies leaves by itself
//   name:ROOM        the ID of the node that holds the room: names are unique
//                    across the cluster (a dead node's names are free again)
//   rooms:ID         hash: its rooms, each with what room lists and matchmaking
//                    need (expires with the node)
//   lobbies:ID       hash: its lobbies, each "members roomPlayers rooms"
//   lobby-order      hash: each lobby's place in the statistics
// Room names are claimed and looked up at once; the rest is pushed and pulled
// once per heartbeat (every second), so other nodes' room lists and
// statistics are at most that late.

#include <memory>
#include <string>
#include <thread>

#include "netrelay/Directory.h"

struct redisContext;

namespace netrelay {

class ClusterDirectory : public Directory {
 public:
  ClusterDirectory(int workers, std::string publicHost);
  ~ClusterDirectory() override;

  // Reaches the Redis server within timeoutMs; false, with why, when it cannot.
  bool Connect(const std::string& address, int timeoutMs, std::string& why);
  // Registers this node (its worker ports known by now) and starts the heartbeat.
  void Join();
  const std::string& nodeId() const { return nodeId_; }

  Claim ClaimRoom(DirectoryRoom& room, const ServerLimits& limits) override;
  void UpdateRoom(const DirectoryRoom& room) override;
  void UpdateCounts(const std::string& name, int active, int players) override;
  void ReleaseRoom(const std::string& name) override;
  std::optional<DirectoryRoom> FindRoom(const std::string& name) override;
  bool NameInUse(const std::string& name) override;
  RoomPlace PlaceForNewRoom(const std::string& name) override;
  std::vector<LobbyStatistics> Stats() override;

  static constexpr int kHeartbeatMs = 1000;

 protected:
  const std::vector<const DirectoryRoom*>* RemoteRoomsLocked(const std::string& lobby) const override;

 public:
  static constexpr int kNodeTtlMs = 3000;  // a node silent this long is gone

 private:
  struct Redis;
  struct Node {
    std::string id, host;
    std::vector<int> ports;
    int load = 0;
  };
  void Heartbeat();
  static bool ParseNode(const std::string& id, const std::string& record, Node& node);
  RoomPlace PlaceOn(const Node& node, const std::string& room) const;
  // The players on this node, in its lobbies and rooms: what other nodes
  // weigh where a new room goes (under mutex_).
  int LoadLocked() const;
  std::string Key(const std::string& kind, const std::string& id = "") const;

  std::string publicHost_;
  std::string nodeId_;
  std::unique_ptr<Redis> redis_;
  std::thread heartbeat_;
  std::atomic<bool> stop_{false};
  // As of the last heartbeat (under mutex_).
  std::map<std::string, Node> others_;
  std::vector<DirectoryRoom> remoteRooms_;  // in creation order
  std::map<std::string, std::vector<const DirectoryRoom*>> remoteByLobby_;
  std::map<std::string, std::pair<uint64_t, LobbyStatistics>> remoteLobbies_;  // by name: order, counts
  std::map<std::string, uint64_t> lobbyOrder_;
  std::set<std::string> changedRooms_;  // to push at the next heartbeat
  std::set<std::string> releasedRooms_;
};

}  // namespace netrelay
