/*
 * Runs a relay server, its clients and raw ENet peers in one thread, so nothing moves unless a
 * test pumps. Each pump advances the server's clock, services the server, lets the raw peers read,
 * then steps the world with its clients; the waiting helpers repeat that until a condition holds
 * or a frame bound runs out. Clients find the server through the port it was given at start, so
 * the server has to be up before they are made. Recorders and raw peers keep what arrives in
 * lists, which the tests then search and count.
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
// A match has to be contiguous: with A, B, C recorded, {A, B} is found but {A, C} is not.
bool Recorder::InOrder(const std::vector<std::string>& run) const {
  return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}
void Recorder::OnRoomListUpdate(const std::vector<netrelay::RoomInfo>& r) {
  rooms = r;
  Add("RoomList " + std::to_string(r.size()));
}

// A source address lets a test appear as another machine; its port stays 0, so the system picks
// one. The connection count is the number of peer slots, which ConnectMore needs beyond the one
// Connect uses.
RawPeer::RawPeer(const char* fromAddress, size_t connections) {
  netrelay::EnsureEnet();
  ENetAddress from{};
  if (fromAddress) enet_address_set_host(&from, fromAddress);
  host_ = enet_host_create(fromAddress ? &from : nullptr, connections, netrelay::kChannelCount, 0, 0);
}

// The peer lives in the host's memory, so it is disconnected before the host is destroyed.
RawPeer::~RawPeer() {
  if (peer_) enet_peer_disconnect_now(peer_, 0);
  if (host_) enet_host_destroy(host_);
}

// True only means that a peer slot was free and the attempt began. The handshake needs later
// Service calls, which set connected.
bool RawPeer::Connect(int port) {
  ENetAddress a;
  enet_address_set_host(&a, "127.0.0.1");
  a.port = static_cast<enet_uint16>(port);
  peer_ = enet_host_connect(host_, &a, netrelay::kChannelCount, netrelay::kProtocolVersion);
  return peer_ != nullptr;
}

// The extra peers are not kept: Send still goes to the one from Connect, and these show up only in
// connectedPeers as Service sees them come through.
void RawPeer::ConnectMore(int port, size_t n) {
  ENetAddress a;
  enet_address_set_host(&a, "127.0.0.1");
  a.port = static_cast<enet_uint16>(port);
  for (size_t i = 0; i < n; ++i) enet_host_connect(host_, &a, netrelay::kChannelCount, netrelay::kProtocolVersion);
  enet_host_flush(host_);
}

void RawPeer::Send(const std::vector<uint8_t>& bytes, uint8_t channel) {
  netrelay::SendPacket(peer_, channel, bytes);
  enet_host_flush(host_);
}

// Byte 1 of a message is its type, after the version byte; shorter packets are passed over, since
// they have none.
int RawPeer::Count(netrelay::Msg type) const {
  return static_cast<int>(std::count_if(received.begin(), received.end(), [&](const std::vector<uint8_t>& m) {
    return m.size() > 1 && m[1] == static_cast<uint8_t>(type);
  }));
}

std::vector<int> RawPeer::RefusalCodes() const {
  std::vector<int> codes;
  for (const auto& m : received) {
    netrelay::ParsedMessage msg;
    std::string error;
    if (!netrelay::ParseHeader(m.data(), m.size(), msg, error)) continue;
    netrelay::Reader r(msg.body, msg.bodySize);
    uint8_t op;
    int32_t code;
    // Both kinds begin with the operation byte and then the code, so one read serves them; a body
    // too short for both adds nothing.
    if ((msg.type == static_cast<uint8_t>(netrelay::Msg::Refused) ||
         msg.type == static_cast<uint8_t>(netrelay::Msg::JoinFailed)) &&
        r.U8(op) && r.I32(code))
      codes.push_back(code);
  }
  return codes;
}

void RawPeer::Service() {
  // Lets a test play a slow reader: with serviceEvery at 3, two calls return at once and the third
  // reads everything that has piled up.
  if (++framesUnread_ < serviceEvery) return;
  framesUnread_ = 0;
  ENetEvent e;
  while (enet_host_service(host_, &e, 0) > 0) {
    if (e.type == ENET_EVENT_TYPE_CONNECT) {
      connected = everConnected = true;
      ++connectedPeers;
      e.peer->data = this;  // marks a connection that came through
    }
    if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
      connected = false;
      // A connect that never came through ends in a disconnect too.
      if (e.peer->data) --connectedPeers;
      // Clears the mark so that a reused peer slot is not counted off twice.
      e.peer->data = nullptr;
      disconnectData = e.data;
    }
    if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      received.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
      enet_packet_destroy(e.packet);
    }
  }
  enet_host_flush(host_);
}

void NetTest::SetUp() {
  TestWorld::SetUp();
  // Port 0 takes any free port, so runs side by side do not collide; clients ask the server for
  // the real one.
  serverOptions.host = "127.0.0.1";
  serverOptions.port = 0;
  StartServer();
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

void NetTest::StartServer() {
  // Connections to a former server go first, as a test may call this again after changing
  // serverOptions. The clock is set before Start, so the server runs on serverNow from the
  // beginning.
  clients.clear();
  raws.clear();
  server = std::make_unique<netrelay::Server>();
  server->SetClock([this] { return serverNow; });
  ASSERT_TRUE(server->Start(serverOptions));
}

// The peers are held by pointer, so the returned reference stays good while the list grows, until
// DropRaw or a restart of the server. The greeting is sent but its answer is not awaited.
RawPeer& NetTest::NewRaw(const std::string& nickname, const std::string& appVersion, const char* from) {
  raws.push_back(std::make_unique<RawPeer>(from));
  RawPeer& r = *raws.back();
  EXPECT_TRUE(r.Connect(server->port()));
  EXPECT_TRUE(PumpUntil([&] { return r.connected; }));
  r.Send(netrelay::HelloMessage(appVersion, nickname, "", false).Finish());
  return r;
}

void NetTest::DropRaw(RawPeer& r) {
  raws.erase(std::remove_if(raws.begin(), raws.end(), [&](const auto& p) { return p.get() == &r; }), raws.end());
}

void NetTest::RawJoin(RawPeer& r, const std::string& room) {
  netrelay::MessageWriter m(netrelay::Msg::JoinRoom);
  m.Str(room);
  r.Send(m.Finish());
  // Taking the count after sending is sound because Send only flushes and never reads, so the
  // answer cannot be in it yet. A second join thus waits for a second notice.
  int before = r.Count(netrelay::Msg::JoinedRoom);
  EXPECT_TRUE(PumpUntil([&] { return r.Count(netrelay::Msg::JoinedRoom) > before; })) << "room " << room;
}

void NetTest::TearDown() {
  clients.clear();
  raws.clear();
  world.reset();
  server.reset();
  TestWorld::TearDown();
}

TestClient NetTest::NewClient(const std::string& nickname, bool connect) {
  TestClient c{netrelay::Client::Create(), std::make_shared<Recorder>()};
  c->settings.host = "127.0.0.1";
  c->settings.port = server->port();
  c->SetNickname(nickname);
  // The recorder is attached before connecting so that the first notices are recorded too. Copies
  // of a TestClient share the same client and recorder.
  c->AddCallbackTarget(c.notices);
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
  // At 16 ms a pump, this is 625 pumps, longer than the default wait of 300.
  o.playerTtlMs = 10000;
  o.cleanupCacheOnLeave = false;
  o.publishUserId = true;
  o.customRoomProperties = {{"map", netrelay::Value(uint8_t{0})}, {"gameMode", netrelay::Value(uint8_t{8})}};
  o.customRoomPropertiesForLobby = {"map", "gameMode"};
  return o;
}

void NetTest::CreateRoom(TestClient& c, const std::string& name, const netrelay::RoomOptions& options,
                         std::optional<std::string> lobby) {
  ASSERT_TRUE(c->CreateRoom(name, options, std::move(lobby)));
  // A failed assertion leaves only this helper, and the test goes on. The condition is checked
  // before pumping, so a client already in a room would pass at once.
  ASSERT_TRUE(PumpUntil([&] { return c->InRoom(); })) << "room " << name << " not created";
}

void NetTest::JoinRoom(TestClient& c, const std::string& name) {
  ASSERT_TRUE(c->JoinRoom(name));
  ASSERT_TRUE(PumpUntil([&] { return c->InRoom(); })) << "room " << name << " not joined";
}

void NetTest::ExpectSilentLossTakenOver(netrelay::Server& node, TestClient& host, TestClient& guest, const Await& await) {
  engine::GameObject* avatar = SpawnAvatar(guest);
  ASSERT_NE(avatar, nullptr);
  int viewId = avatar->GetComponent<netrelay::NetworkView>()->ViewID();
  int actor = guest->LocalPlayer().actorNumber;
  ASSERT_TRUE(await([&] { return ViewOn(host, viewId) != nullptr; }));
  // Taken once the host sees the avatar, so that whatever the guest's arrival caused lies before
  // these marks.
  size_t clientsBefore = node.ClientCount();
  size_t heardBefore = host.notices->lines.size();

  guest->SimulateConnectionLoss(true);
  ASSERT_TRUE(await([&] { return guest.notices->Has("Disconnected ConnectionLost"); }));
  EXPECT_EQ(host->CurrentRoom()->PlayerCount(), 2) << "the server has not noticed";
  ASSERT_TRUE(guest->ReconnectAndRejoin());
  ASSERT_TRUE(await([&] { return guest->InRoom() && ViewOn(guest, viewId); })) << "not back in the room";
  EXPECT_EQ(guest->LocalPlayer().actorNumber, actor);
  EXPECT_EQ(ViewOn(guest, viewId)->gameObject(), avatar) << "the same avatar, not a new one";
  EXPECT_TRUE(ViewOn(guest, viewId)->IsMine());
  EXPECT_TRUE(await([&] { return node.ClientCount() == clientsBefore; })) << "the old connection is closed";

  // The player goes on as before: its call reaches the host, and the host heard nothing else.
  ASSERT_TRUE(ViewOn(guest, viewId)->RPC("Count", netrelay::RpcTarget::Others, int32_t{7}));
  // Waiting for the call first gives a late leave or return notice time to show up before the
  // record is compared.
  ASSERT_TRUE(await([&] { return !ViewOn(host, viewId)->GetComponent<RpcProbe>()->calls.empty(); }));
  EXPECT_EQ(std::vector<std::string>(host.notices->lines.begin() + static_cast<long>(heardBefore),
                                     host.notices->lines.end()),
            std::vector<std::string>{})
      << "the host hears of no leave and no return";
}

engine::GameObject* NetTest::SpawnAvatar(TestClient& c, engine::Vector3 at) {
  return c->Instantiate("Test/Avatar", at, engine::Quaternion(1, 0, 0, 0));
}

// The clock moves before the server runs, so time-outs are judged at the new time. What a client
// sends in the world's step is read by the server in the next pump at the earliest.
void NetTest::Pump() {
  serverNow += 16;  // the server's clock goes on with the frames
  server->Service(0);
  for (auto& r : raws) r->Service();
  world->Step(1.f / 60);
}

// Checks before each pump and once more after the last, so the effect of the final frame counts.
// The default 300 frames are 4800 ms on the server's clock.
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

// The registrations stand outside the namespace because RpcProbe does. The avatar's JSON finds the
// component by this name, and remote calls find the handlers by theirs.
ENGINE_COMPONENT(RpcProbe) {}
NETRELAY_RPC(RpcProbe, Chat);
NETRELAY_RPC(RpcProbe, AddPlayerPing);
NETRELAY_RPC(RpcProbe, Count);
