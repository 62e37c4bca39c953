#pragma once
// A relay server and clients over the real loopback, stepped in this thread:
// each pump services the server and steps the world (which steps the clients).
// No sleeps: tests pump until a condition holds, within a bound.

#include <enet/enet.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netrelay/Client.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "netrelay/Protocol.h"
#include "netrelay/Rpc.h"
#include "netrelay/Server.h"
#include "tests/support/TestWorld.h"

// A component with typed remote-call handlers, on the test avatar.
class RpcProbe : public engine::Component {
 public:
  struct Call {
    std::string method;
    int sender = 0;
    std::string senderNickname;
    std::string a;
    std::string b;
    int x = 0;
    int senderRoundTripMs = -1;
  };
  std::vector<Call> calls;

  void Chat(const std::string& name, const std::string& text, const netrelay::MessageInfo& info) {
    calls.push_back({"Chat", info.sender.actorNumber, info.sender.nickname, name, text, 0, info.senderRoundTripMs});
  }
  void AddPlayerPing(int16_t viewId, int16_t ping, const netrelay::MessageInfo& info) {
    calls.push_back({"AddPlayerPing", info.sender.actorNumber, info.sender.nickname, "", "", viewId * 1000 + ping,
                     info.senderRoundTripMs});
  }
  void Count(int32_t n) { calls.push_back({"Count", 0, "", "", "", n}); }
};


namespace nrtest {

// Writes every notice it gets as a line ("JoinedRoom", "PlayerLeft 2 inactive").
struct Recorder : netrelay::Callbacks {
  std::vector<std::string> lines;
  std::vector<netrelay::LobbyStatistics> stats;
  std::vector<netrelay::RoomInfo> rooms;
  std::function<void()> onJoinedRoom;

  void Add(std::string s) { lines.push_back(std::move(s)); }
  bool Has(const std::string& s) const;
  // The lines appear one right after the other somewhere in the record.
  bool InOrder(const std::vector<std::string>& run) const;
  int Count(const std::string& s) const;

  void OnConnectedToMaster() override { Add("ConnectedToMaster"); }
  void OnDisconnected(netrelay::DisconnectCause c) override { Add(std::string("Disconnected ") + netrelay::ToString(c)); }
  void OnJoinedLobby() override { Add("JoinedLobby"); }
  void OnLeftLobby() override { Add("LeftLobby"); }
  void OnRoomListUpdate(const std::vector<netrelay::RoomInfo>& r) override;
  void OnLobbyStatisticsUpdate(const std::vector<netrelay::LobbyStatistics>& s) override {
    stats = s;
    Add("LobbyStats");
  }
  void OnCreatedRoom() override { Add("CreatedRoom"); }
  void OnCreateRoomFailed(int code, const std::string&) override { Add("CreateRoomFailed " + std::to_string(code)); }
  void OnJoinedRoom() override {
    Add("JoinedRoom");
    if (onJoinedRoom) onJoinedRoom();
  }
  void OnJoinRoomFailed(int code, const std::string&) override { Add("JoinRoomFailed " + std::to_string(code)); }
  void OnJoinRandomFailed(int code, const std::string&) override { Add("JoinRandomFailed " + std::to_string(code)); }
  void OnLeftRoom() override { Add("LeftRoom"); }
  void OnPlayerEnteredRoom(const netrelay::Player& p) override { Add("PlayerEntered " + std::to_string(p.actorNumber)); }
  void OnPlayerLeftRoom(const netrelay::Player& p) override {
    Add("PlayerLeft " + std::to_string(p.actorNumber) + (p.isInactive ? " inactive" : ""));
  }
  void OnMasterClientSwitched(const netrelay::Player& p) override { Add("Master " + std::to_string(p.actorNumber)); }
  void OnRoomPropertiesUpdate(const netrelay::Properties&) override { Add("RoomProperties"); }
};

struct TestClient {
  std::shared_ptr<netrelay::Client> client;
  std::shared_ptr<Recorder> notices;
  netrelay::Client* operator->() const { return client.get(); }
};

// A bare ENet connection that speaks the wire format by hand (forgeries, fuzz).
class RawPeer {
 public:
  RawPeer();
  ~RawPeer();
  bool Connect(int port);
  void Send(const std::vector<uint8_t>& bytes, uint8_t channel = netrelay::kChannelReliable);
  void Service();
  // Messages received of a type.
  int Count(netrelay::Msg type) const;
  // The codes of the Refused notices and join failures received.
  std::vector<int> RefusalCodes() const;
  uint32_t DatagramsReceived() const { return host_ ? host_->totalReceivedPackets : 0; }
  std::vector<std::vector<uint8_t>> received;
  bool connected = false;
  bool everConnected = false;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

class NetTest : public testing_support::TestWorld {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestClient NewClient(const std::string& nickname, bool connect = true);
  // Connects, creates the room and waits until inside.
  void CreateRoom(TestClient& c, const std::string& name, const netrelay::RoomOptions& options = {},
                  std::optional<std::string> lobby = std::nullopt);
  void JoinRoom(TestClient& c, const std::string& name);
  // Spawns the avatar template for c in its room.
  engine::GameObject* SpawnAvatar(TestClient& c, engine::Vector3 at = {0, 0, 0});
  // A bare connection, greeted with the game's version under this nickname.
  RawPeer& NewRaw(const std::string& nickname, const std::string& appVersion = "1");
  // The bare connection joins the room by name and waits until inside.
  void RawJoin(RawPeer& r, const std::string& room);
  // The copy of a view on another client.
  netrelay::NetworkView* ViewOn(TestClient& c, int viewId) { return c->FindView(viewId); }

  void Pump();
  bool PumpUntil(const std::function<bool()>& condition, int maxFrames = 300);
  void PumpFrames(int frames);

  netrelay::RoomOptions DefaultRoom() const;

  // The guest, in the host's room on `node`, brings an avatar, loses its connection
  // without the server noticing and rejoins on a new one: it must take its
  // place over as the same player with the same avatar, the old connection
  // closed and the host hearing of no leave and no return. `await` waits for a
  // condition, within a bound, in the test's way of stepping.
  using Await = std::function<bool(const std::function<bool()>&)>;
  void ExpectSilentLossTakenOver(netrelay::Server& node, TestClient& host, TestClient& guest, const Await& await);

  std::unique_ptr<netrelay::Server> server;
  uint64_t serverNow = 1000;
  std::vector<TestClient> clients;
  std::vector<std::unique_ptr<RawPeer>> raws;
  // The server's options; a test may change them before StartServer().
  netrelay::ServerOptions serverOptions;
  void StartServer();
};

}  // namespace nrtest
