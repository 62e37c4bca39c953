/*
 * Runs a real relay server on the loopback address together with clients and raw ENet peers, all
 * in one process and driven by the test. NetTest starts the server and writes the test assets,
 * NewClient and the room helpers bring clients to a wanted state, and Pump moves everything
 * forward one frame. Network results arrive only while pumping, so tests wait with PumpUntil.
 * Recorder keeps the callbacks as text lines for checking what happened and in which order.
 */
#include "tests/netrelay/NetFixture.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "netrelay/Enet.h"

namespace nrtest {

bool Recorder::Has(const std::string& s) const { return std::find(lines.begin(), lines.end(), s) != lines.end(); }
int Recorder::Count(const std::string& s) const {
  return static_cast<int>(std::count(lines.begin(), lines.end(), s));
}
// The run must appear as neighbouring lines; another line in between makes it fail. An empty run
// always matches.
bool Recorder::InOrder(const std::vector<std::string>& run) const {
  return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}
void Recorder::OnRoomListUpdate(const std::vector<netrelay::RoomInfo>& r) {
  rooms = r;
  Add("RoomList " + std::to_string(r.size()));
}

// ENet has to be initialised before a host is created. The host has room for a single outgoing
// connection and no bandwidth limit.
RawPeer::RawPeer() {
  netrelay::EnsureEnet();
  host_ = enet_host_create(nullptr, 1, netrelay::kChannelCount, 0, 0);
}

RawPeer::~RawPeer() {
  // The peer belongs to the host, so it is disconnected before the host is destroyed.
  if (peer_) enet_peer_disconnect_now(peer_, 0);
  if (host_) enet_host_destroy(host_);
}

// True means only that the attempt has begun; connected turns true later, when Service sees the
// connect event.
bool RawPeer::Connect(int port) {
  ENetAddress a;
  enet_address_set_host(&a, "127.0.0.1");
  a.port = static_cast<enet_uint16>(port);
  peer_ = enet_host_connect(host_, &a, netrelay::kChannelCount, netrelay::kProtocolVersion);
  return peer_ != nullptr;
}

void RawPeer::Send(const std::vector<uint8_t>& bytes, uint8_t channel) {
  netrelay::SendPacket(peer_, channel, bytes);
  // Sends the packet now instead of leaving it queued until the next Service call.
  enet_host_flush(host_);
}

void RawPeer::Service() {
  ENetEvent e;
  // The zero timeout makes this drain what has already arrived without waiting.
  while (enet_host_service(host_, &e, 0) > 0) {
    if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    if (e.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
    if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      // The bytes are copied out first, because the packet is destroyed right after.
      received.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
      enet_packet_destroy(e.packet);
    }
  }
  enet_host_flush(host_);
}

void NetTest::SetUp() {
  TestWorld::SetUp();
  server = std::make_unique<netrelay::Server>();
  netrelay::ServerOptions o;
  o.host = "127.0.0.1";
  // Port 0 lets the system pick a free port; NewClient asks the server which one it got.
  o.port = 0;
  ASSERT_TRUE(server->Start(o));
  // Server time comes from serverNow, so a test can pass long timeouts without waiting.
  server->SetClock([this] { return serverNow; });
  UseTestAssets();
  WriteAsset("resources/Test/Avatar.json", R"({
    "name": "Avatar",
    "components": [{"type": "NetworkView"}, {"type": "NetworkTransformSync"}, {"type": "RpcProbe"},
                   {"type": "VoiceView"}],
    "children": [{"name": "Speaker", "components": [
      {"type": "AudioSource", "playOnAwake": false}, {"type": "VoiceSpeaker"}]}]
  })");
  WriteAsset("resources/Test/NoView.json", R"({"name": "Plain"})");
}

void NetTest::TearDown() {
  clients.clear();
  raws.clear();
  // The server goes last, after everything that may still be connected to it.
  world.reset();
  server.reset();
  TestWorld::TearDown();
}

TestClient NetTest::NewClient(const std::string& nickname, bool connect) {
  TestClient c{netrelay::Client::Create(), std::make_shared<Recorder>()};
  c->settings.host = "127.0.0.1";
  c->settings.port = server->port();
  c->SetNickname(nickname);
  c->AddCallbackTarget(c.notices);
  // The fixture keeps its own copy, so the client lives until TearDown even if the test drops the
  // returned one.
  clients.push_back(c);
  if (connect) {
    EXPECT_TRUE(c->ConnectUsingSettings());
    EXPECT_TRUE(PumpUntil([&] { return c->IsConnected(); })) << nickname << " did not connect";
  }
  return c;
}

netrelay::RoomOptions NetTest::DefaultRoom() const {
  netrelay::RoomOptions o;
  o.maxPlayers = 20;
  o.playerTtlMs = 10000;
  o.cleanupCacheOnLeave = false;
  o.publishUserId = true;
  o.customRoomProperties = {{"map", netrelay::Value(uint8_t{0})}, {"gameMode", netrelay::Value(uint8_t{8})}};
  o.customRoomPropertiesForLobby = {"map", "gameMode"};
  return o;
}

void NetTest::CreateRoom(TestClient& c, const std::string& name, const netrelay::RoomOptions& options,
                         std::optional<std::string> lobby) {
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_TRUE(c->CreateRoom(name, options, std::move(lobby)));
  ASSERT_TRUE(PumpUntil([&] { return c->InRoom(); })) << "room " << name << " not created";
}

void NetTest::JoinRoom(TestClient& c, const std::string& name) {
  ASSERT_TRUE(c->JoinRoom(name));
  ASSERT_TRUE(PumpUntil([&] { return c->InRoom(); })) << "room " << name << " not joined";
}

engine::GameObject* NetTest::SpawnAvatar(TestClient& c, engine::Vector3 at) {
  return c->Instantiate("Test/Avatar", at, engine::Quaternion(1, 0, 0, 0));
}

void NetTest::Pump() {
  server->Service(0);
  for (auto& r : raws) r->Service();
  world->Step(1.f / 60);
}

// The condition is checked before each frame and once after the last, so one that already holds
// costs no frames.
bool NetTest::PumpUntil(const std::function<bool()>& condition, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    Pump();
  }
  return condition();
}

void NetTest::PumpFrames(int frames) {
  for (int i = 0; i < frames; ++i) Pump();
}

}  // namespace nrtest

// The Avatar asset refers to this component by name, on the same object as its NetworkView.
ENGINE_COMPONENT(RpcProbe) {}
NETRELAY_RPC(RpcProbe, Chat);
NETRELAY_RPC(RpcProbe, AddPlayerPing);
NETRELAY_RPC(RpcProbe, Count);
