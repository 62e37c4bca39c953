#pragma once
// The directory of a relay node in a cluster: what the node's workers share
// (Directory), plus the other nodes' rooms and lobbies, through a Redis server
// that every node of the cluster uses.
//
// In Redis (keys under "netrelay:"):
//   node:ID          "host port,port,... load capacity", expiring a few seconds
//                    after the node's last heartbeat: a node that dies leaves by
//                    itself (load: the places its rooms and lobbies hold)
//   name:ROOM        the ID of the node that holds the room, or "ID@UNTIL" while
//                    a room placed on that node is on its way there: names are
//                    unique across the cluster (a dead node's names are free again)
//   rooms:ID         hash: its rooms, each with what room lists and matchmaking
//                    need (expires with the node)
//   recent:LOBBY     sorted sets: the lobby's rooms by the time they were made,
//   gone:LOBBY       and closed, for random joins that come before the next heartbeat
//   lobbies:ID       hash: its lobbies, each "members roomPlayers rooms"
//   lobby-order      hash: each lobby's place in the statistics
//
// Every Redis call runs on the directory's own thread, never in a worker's
// frame: a worker asks, goes on, and gets the answer in its mailbox. The rest
// is pushed and pulled once per heartbeat (every second). A lost Redis
// connection is made again with back-off; the node then registers again and
// publishes its rooms and names anew, whatever Redis lost meanwhile. While
// Redis cannot be reached the node goes on with what it last knew: its own
// rooms work, joins to other nodes' rooms it knows of are sent there, and
// creations are refused as "directory unavailable".

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "netrelay/Directory.h"

namespace netrelay {

class ClusterDirectory : public Directory {
 public:
  // capacity: the connections this node's workers hold together.
  ClusterDirectory(int workers, std::string publicHost, int capacity);
  ~ClusterDirectory() override;

  // Reaches the Redis server within timeoutMs; false, with why, when it cannot.
  bool Connect(const std::string& address, int timeoutMs, std::string& why);
  // Starts the directory's thread, which registers this node (its worker
  // ports known by now) and keeps its heartbeat.
  void Join();
  void Close() override;
  const std::string& nodeId() const { return nodeId_; }

  void PlaceRoom(DirectoryRoom room, int worker, const ServerLimits& limits, Mailbox& reply,
                 std::function<void(const Placement&)> done) override;
  void Locate(const std::string& name, Mailbox& reply, std::function<void(const Location&)> done) override;
  void AskFresh(const std::string& lobby, Mailbox& reply, std::function<void(const FreshRooms&)> done) override;
  void UpdateRoom(const DirectoryRoom& room) override;
  void UpdateCounts(const std::string& name, int active, int players) override;
  void ReleaseRoom(const std::string& name) override;
  std::vector<LobbyStatistics> Stats() override;

  static constexpr int kHeartbeatMs = 1000;
  static constexpr int kNodeTtlMs = 3000;  // a node silent this long is gone

 protected:
  const std::vector<const DirectoryRoom*>* RemoteRoomsLocked(const std::string& lobby) const override;
  bool KnownLocked(const std::string& name) const override;

 private:
  struct Redis;
  struct Node {
    std::string id, host;
    std::vector<int> ports;
    int load = 0;      // places its rooms and lobbies hold
    int capacity = 0;  // connections its workers hold
  };
  // A room this node sent somewhere (or made) since that node's last heartbeat.
  struct Sent {
    uint64_t atMs;
    std::string node;
    int places;
  };

  void Run();  // the directory's thread
  void Ask(std::function<void()> job);
  void Heartbeat();
  // Registers the node and claims and publishes all its rooms, as after a
  // (re)connection or when Redis lost the node's record.
  void Publish();
  void PushNewRoom(const DirectoryRoom& room);
  static bool ParseNode(const std::string& id, const std::string& record, Node& node);
  RoomPlace PlaceOn(const Node& node, const std::string& room) const;
  // The places this node's rooms and lobbies hold: what every node weighs
  // where a new room goes (under mutex_).
  int LoadLocked() const;
  std::string NodeRecord(int load) const;
  // The node a new room of that many places goes to: the one with the most
  // free places as the nodes last published them (one view for every node,
  // this one included), less what this node has sent each since; this node
  // unless another is clearly freer or this one is full (under mutex_).
  std::string ChooseNodeLocked(int places, uint64_t nowMs);
  std::string Key(const std::string& kind, const std::string& id = "") const;

  std::string publicHost_;
  int capacity_;
  std::string nodeId_;
  std::unique_ptr<Redis> redis_;  // the directory's thread's alone (once it runs)
  std::thread thread_;
  std::mutex jobMutex_;
  std::condition_variable jobWake_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;  // under jobMutex_

  // As of the last heartbeat (under mutex_).
  std::map<std::string, Node> others_;
  std::vector<DirectoryRoom> remoteRooms_;  // in creation order
  std::map<std::string, std::vector<const DirectoryRoom*>> remoteByLobby_;
  std::map<std::string, const DirectoryRoom*> remoteByName_;
  std::map<std::string, std::pair<uint64_t, LobbyStatistics>> remoteLobbies_;  // by name: order, counts
  std::map<std::string, uint64_t> lobbyOrder_;
  std::set<std::string> changedRooms_;  // to push at the next heartbeat
  std::set<std::string> releasedRooms_;
  int publishedLoad_ = 0;
  std::vector<Sent> sent_;
};

}  // namespace netrelay
