#pragma once
// The other player of a room, as a bare connection that speaks the wire format
// itself: it puts nothing into the world, so the game's client is the only one
// whose objects the scene holds. Stepped in the test's thread (Service), never
// waited for.

#include <enet/enet.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "netrelay/Protocol.h"
#include "netrelay/Types.h"
#include "netrelay/Value.h"

struct ReceivedCall {
  int sender = 0;
  int viewId = 0;
  std::string method;
  netrelay::Value::Array args;
};

class RemotePlayer {
 public:
  RemotePlayer();
  ~RemotePlayer();
  RemotePlayer(const RemotePlayer&) = delete;
  RemotePlayer& operator=(const RemotePlayer&) = delete;

  bool Connect(int port, const std::string& nickname);
  void Service();
  void Drop();  // the connection ends without a word

  void JoinRoom(const std::string& room);
  void CreateRoom(const std::string& room, const netrelay::RoomOptions& options, const std::string& lobby = "");
  void LeaveRoom();
  // A networked creation from this player's view ids; the root view id.
  int Instantiate(const std::string& path, const engine::Vector3& position);
  void Rpc(int viewId, const std::string& method, netrelay::RpcTarget target, netrelay::Value::Array args,
           int targetActor = 0);
  void AskForMaster(int actor);
  void GiveAway(int viewId, int newOwner);

  // The calls received with this method name.
  std::vector<ReceivedCall> CallsOf(const std::string& method) const;

  bool welcomed = false;
  bool inRoom = false;
  std::string roomName;
  int actor = 0;
  int master = 0;
  std::vector<int> masterChanges;
  std::vector<int> viewIdBlocks;
  std::vector<ReceivedCall> calls;
  std::vector<int> createdViews;    // EvInstantiate root ids
  std::vector<int> destroyedViews;  // EvDestroy root ids
  std::vector<int> joinFailures;    // codes

 private:
  void Send(netrelay::MessageWriter& m);
  void Handle(const uint8_t* data, size_t size);

  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  std::string nickname_;
  bool connected_ = false;
  int nextViewId_ = 0;
};
