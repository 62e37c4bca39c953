// Clients that mean harm (or are badly broken) against the relay server with
// its default limits. Each case attacks a room of two players, ALPHA (the
// master) and BRAVO, each with an avatar; checks that the server refused the
// attack or kept it within its limits; and then a fresh pair of clients must
// still meet in a room and exchange calls.

#include <arpa/inet.h>
#include <enet/protocol.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "engine/Text.h"
#include "netrelay/Enet.h"
#include "tests/netrelay/NetFixture.h"

using namespace netrelay;
using engine::Cat;

namespace nrtest {
namespace {

class HostileClientTest;
struct HostileCase {
  const char* name;
  void (*attack)(HostileClientTest&);
  void (*limits)(ServerLimits&) = nullptr;  // a server of other limits for this case
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileClientTest : public NetTest, public testing::WithParamInterface<HostileCase> {
 public:
  // The cases below are free functions of the table.
  using NetTest::CreateRoom, NetTest::DefaultRoom, NetTest::JoinRoom, NetTest::log, NetTest::NewClient,
      NetTest::NewRaw, NetTest::PumpFrames, NetTest::PumpUntil, NetTest::RawJoin, NetTest::server,
      NetTest::serverOptions, NetTest::StartServer, NetTest::ViewOn, NetTest::Pump, NetTest::serverNow,
      NetTest::DropRaw;
  // The room under attack.
  void SetUpVictims() {
    alpha = NewClient("ALPHA");
    bravo = NewClient("BRAVO");
    CreateRoom(alpha, "hub", DefaultRoom());
    JoinRoom(bravo, "hub");
    avatarA = SpawnAvatar(alpha)->GetComponent<NetworkView>()->ViewID();
    avatarB = SpawnAvatar(bravo)->GetComponent<NetworkView>()->ViewID();
    ASSERT_TRUE(PumpUntil([&] { return ViewOn(bravo, avatarA) && ViewOn(alpha, avatarB); }));
  }
  RpcProbe* ProbeOn(TestClient& who, int viewId) {
    NetworkView* v = ViewOn(who, viewId);
    return v ? v->GetComponent<RpcProbe>() : nullptr;
  }
  size_t ChatsOn(TestClient& who, int viewId) {
    RpcProbe* p = ProbeOn(who, viewId);
    return p ? p->calls.size() : 0;
  }

  // What a hostile client sends by hand.
  static std::vector<uint8_t> Rpc(int viewId, const std::string& method, RpcTarget target, int actor,
                                  Value::Array args) {
    MessageWriter m(Msg::Rpc);
    m.I32(viewId);
    m.Str(method);
    m.U8(static_cast<uint8_t>(target));
    m.I32(actor);
    m.Val(Value(std::move(args)));
    return m.Finish();
  }
  static std::vector<uint8_t> Create(const std::string& room, const RoomOptions& o, const std::string& lobby = "") {
    MessageWriter m(Msg::CreateRoom);
    m.Str(room);
    m.Str(lobby);
    Write(m, o);
    return m.Finish();
  }
  static std::vector<uint8_t> Leave() {
    MessageWriter m(Msg::LeaveRoom);
    m.Bool(false);
    return m.Finish();
  }
  // An actor of the room that alpha sees under this nickname.
  int ActorNamed(const std::string& nickname) {
    for (auto& [actor, p] : alpha->CurrentRoom()->players) {
      if (p.nickname == nickname) return actor;
    }
    return 0;
  }
  int RefusalLinesAbout(const std::string& nickname) { return log->Count("(" + nickname + "): "); }

  // Connections from another address that only connect (one process, many
  // sockets' worth), a few handshakes at a time.
  RawPeer& NewCrowd(const char* from, size_t connections) {
    raws.push_back(std::make_unique<RawPeer>(from, connections));
    RawPeer& crowd = *raws.back();
    crowd.Connect(server->port());
    for (size_t made = 1; made < connections; made += 16) {
      crowd.ConnectMore(server->port(), std::min<size_t>(16, connections - made));
      PumpFrames(3);
    }
    return crowd;
  }
  // Waits on the transport's own time (handshakes time out in real seconds).
  bool PumpUntilRealTime(const std::function<bool()>& condition, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 1000); ++i) {
      if (condition()) return true;
      Pump();
      usleep(1000);
    }
    return condition();
  }

  // Within 2 s of the server's time after the attack.
  void AFreshPairStillMeets() {
    const uint64_t from = serverNow;
    TestClient one = NewClient("FRESH1");
    TestClient two = NewClient("FRESH2");
    // In a lobby of its own, new to the server, as the open world's first players.
    ASSERT_TRUE(one->JoinLobby("openworld_fresh"));
    ASSERT_TRUE(PumpUntil([&] { return one->InLobby(); })) << "the lobby is refused";
    CreateRoom(one, "fresh", DefaultRoom());
    JoinRoom(two, "fresh");
    int id = SpawnAvatar(one)->GetComponent<NetworkView>()->ViewID();
    ASSERT_TRUE(PumpUntil([&] { return ViewOn(two, id) != nullptr; }));
    ASSERT_TRUE(ViewOn(one, id)->RPC("Chat", RpcTarget::Others, std::string("FRESH1"), std::string("hello")));
    ASSERT_TRUE(ViewOn(two, id)->RPC("Chat", RpcTarget::Others, std::string("FRESH2"), std::string("hi")));
    ASSERT_TRUE(PumpUntil([&] { return ChatsOn(one, id) == 1 && ChatsOn(two, id) == 1; }));
    EXPECT_EQ(ProbeOn(one, id)->calls[0].b, "hi");
    EXPECT_LE(serverNow - from, 2000u) << "the pair took long to meet";
  }

  TestClient alpha, bravo;
  int avatarA = 0, avatarB = 0;
};

// ---------------------------------------------------------------- the entry port

// An entry port of a few hundred places, so that floods fill it quickly.
void SmallEntryPort(ServerLimits& l) { l.maxClients = 300; }

void SilentConnections(HostileClientTest& t) {
  const ServerLimits& l = t.serverOptions.limits;
  const size_t before = t.server->ClientCount();
  // One address holds no more than its share of the places.
  RawPeer& one = t.NewCrowd("127.0.0.2", l.maxClientsPerAddress + 50);
  ASSERT_TRUE(t.PumpUntil([&] { return one.connectedPeers >= l.maxClientsPerAddress; }));
  t.PumpFrames(30);
  EXPECT_EQ(t.server->ClientCount(), before + l.maxClientsPerAddress);
  // From more addresses they fill the host, until they have not greeted in time.
  t.NewCrowd("127.0.0.3", l.maxClientsPerAddress);
  t.NewCrowd("127.0.0.4", l.maxClientsPerAddress);
  ASSERT_TRUE(t.PumpUntil([&] { return t.server->ClientCount() == static_cast<size_t>(l.maxClients); }));
  ASSERT_TRUE(t.PumpUntil([&] { return t.server->ClientCount() == before; }, l.greetingTimeoutMs / 16 + 60))
      << t.server->ClientCount() << " connections held";
  EXPECT_TRUE(t.log->Contains("did not greet"));
}

// Connection requests of the transport, sent from an address and never
// answered: each holds a place of the host for as long as its handshake may take.
void SendHalfOpenConnects(const std::string& from, int port, int count) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in source{}, target{};
  source.sin_family = target.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &source.sin_addr);
  inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
  target.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
  for (int i = 0; i < count; ++i) {
    struct ENET_PACKED {
      ENetProtocolHeader header;
      ENetProtocolConnect connect;
    } d{};
    d.header.peerID = htons(static_cast<uint16_t>(ENET_PROTOCOL_MAXIMUM_PEER_ID) | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
    d.connect.header.command = static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_CONNECT) | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
    d.connect.header.channelID = 0xFF;
    d.connect.header.reliableSequenceNumber = htons(1);
    d.connect.outgoingPeerID = htons(static_cast<uint16_t>(i & 0xFFF));
    d.connect.incomingSessionID = d.connect.outgoingSessionID = 0xFF;
    d.connect.mtu = htonl(1392);
    d.connect.windowSize = htonl(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
    d.connect.channelCount = htonl(kChannelCount);
    d.connect.packetThrottleInterval = htonl(5000);
    d.connect.packetThrottleAcceleration = d.connect.packetThrottleDeceleration = htonl(2);
    d.connect.connectID = htonl(0x5000000u + static_cast<uint32_t>(i));
    d.connect.data = htonl(kProtocolVersion);
    sendto(fd, &d, sizeof d, 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
  }
  close(fd);
}

void HalfOpenConnects(HostileClientTest& t) {
  const ServerLimits& l = t.serverOptions.limits;
  const int port = t.server->port();
  // From one address: a few handshakes at a time, the rest ignored.
  SendHalfOpenConnects("127.0.0.2", port, l.maxClients + 100);
  t.PumpFrames(5);
  RawPeer& first = t.NewCrowd("127.0.0.9", 1);
  ASSERT_TRUE(t.PumpUntil([&] { return first.connected; })) << "one address filled the host";
  // From many addresses they fill it, for as long as a handshake may take.
  for (int a = 10; a < 30; ++a) SendHalfOpenConnects("127.0.0." + std::to_string(a), port, l.maxHandshakesPerAddress);
  t.PumpFrames(5);
  // Asked again and again, as players' games do, until places are free.
  std::vector<RawPeer*> probes;
  int tries = 0;
  ASSERT_TRUE(t.PumpUntilRealTime(
      [&] {
        for (RawPeer* p : probes) {
          if (p->connectedPeers == 4) return true;
        }
        if (tries++ % 250 == 0) probes.push_back(&t.NewCrowd("127.0.0.8", 4));
        return false;
      },
      l.handshakeTimeoutMs / 1000.0 + 3))
      << "half-open connections held the host";
  for (RawPeer* p : probes) t.DropRaw(*p);
}

// ---------------------------------------------------------------- forgeries

void ForgedSender(HostileClientTest& t) {
  RawPeer& mallory = t.NewRaw("MALLORY");
  t.RawJoin(mallory, "hub");
  uint64_t dropped = t.server->droppedMessages();
  MessageWriter forged(Msg::EvRpc);  // a relayed call with ALPHA as its sender
  forged.I32(1);
  forged.U16(0);
  forged.I32(t.avatarA);
  forged.Str("Chat");
  forged.Val(Value(Value::Array{Value("ALPHA"), Value("give me your coins")}));
  mallory.Send(forged.Finish());
  MessageWriter state(Msg::Serialize);  // state of ALPHA's avatar
  state.U16(1);
  state.I32(t.avatarA);
  state.Val(Value(Value::Array{Value(engine::Vector3(99, 0, 0)), Value(engine::Quaternion(1, 0, 0, 0))}));
  mallory.Send(state.Finish(), kChannelState);
  ASSERT_TRUE(t.PumpUntil([&] { return t.server->droppedMessages() >= dropped + 2; }));
  t.PumpFrames(10);
  EXPECT_EQ(t.ChatsOn(t.bravo, t.avatarA), 0u);
  EXPECT_NE(t.ViewOn(t.bravo, t.avatarA)->GetComponent<NetworkTransformSync>()->targetPosition().x, 99.f);
}

void ViewOwnership(HostileClientTest& t) {
  RawPeer& mallory = t.NewRaw("MALLORY");
  t.RawJoin(mallory, "hub");
  int malloryActor = t.ActorNamed("MALLORY");
  uint64_t dropped = t.server->droppedMessages();
  MessageWriter take(Msg::TransferOwnership);  // ALPHA's avatar to itself
  take.I32(t.avatarA);
  take.I32(malloryActor);
  mallory.Send(take.Finish());
  MessageWriter destroy(Msg::Destroy);
  destroy.I32(t.avatarB);
  mallory.Send(destroy.Finish());
  Creation inAlphasBlock;  // a creation with one of ALPHA's view ids
  inAlphasBlock.viewIds = {t.avatarA + 1};
  inAlphasBlock.path = "Test/Avatar";
  MessageWriter create(Msg::Instantiate);
  Write(create, inAlphasBlock);
  mallory.Send(create.Finish());
  ASSERT_TRUE(t.PumpUntil([&] { return t.server->droppedMessages() >= dropped + 3; }));
  t.PumpFrames(10);
  EXPECT_EQ(t.ViewOn(t.bravo, t.avatarA)->OwnerActorNumber(), 1);
  EXPECT_NE(t.ViewOn(t.alpha, t.avatarB), nullptr);
  EXPECT_EQ(t.ViewOn(t.bravo, t.avatarA + 1), nullptr);
}

void RejoinToken(HostileClientTest& t) {
  int alphaActor = t.alpha->LocalPlayer().actorNumber;
  int bravoActor = t.bravo->LocalPlayer().actorNumber;
  t.bravo->SimulateConnectionLoss();
  ASSERT_TRUE(t.PumpUntil([&] { return t.alpha.notices->Has("PlayerLeft 2 inactive"); }));
  RawPeer& mallory = t.NewRaw("MALLORY");
  // BRAVO's place (inactive) and ALPHA's (active: only its token takes it over) with guessed tokens.
  for (int actor : {bravoActor, alphaActor}) {
    for (uint64_t token : {uint64_t{0}, uint64_t{1}, uint64_t{0x1234567}}) {
      MessageWriter m(Msg::Rejoin);
      m.Str("hub");
      m.I32(actor);
      m.U64(token);
      mallory.Send(m.Finish());
    }
  }
  ASSERT_TRUE(t.PumpUntil([&] { return mallory.RefusalCodes().size() == 6; }));
  for (int code : mallory.RefusalCodes()) EXPECT_EQ(code, ErrorCode::RejoinRefused);
  EXPECT_TRUE(t.alpha->InRoom());
  EXPECT_TRUE(t.alpha->IsMasterClient());
  ASSERT_TRUE(t.bravo->ReconnectAndRejoin());
  ASSERT_TRUE(t.PumpUntil([&] { return t.bravo->InRoom(); }));
  EXPECT_EQ(t.bravo->LocalPlayer().actorNumber, bravoActor) << "the place was kept for its player";
}

// ---------------------------------------------------------------- authority and names

void OnlyTheMasterChangesTheRoom(HostileClientTest& t) {
  EXPECT_FALSE(t.bravo->SetRoomProperties({{"gameMode", Value(uint8_t{0})}})) << "the client knows the rule too";
  EXPECT_FALSE(t.bravo->SetRoomOpen(false));
  RawPeer& mallory = t.NewRaw("MALLORY");
  t.RawJoin(mallory, "hub");
  MessageWriter props(Msg::SetRoomProperties);
  props.Props({{"gameMode", Value(uint8_t{0})}});
  mallory.Send(props.Finish());
  MessageWriter flags(Msg::SetRoomFlags);
  flags.Bool(false);
  flags.Bool(false);
  mallory.Send(flags.Finish());
  ASSERT_TRUE(t.PumpUntil([&] { return mallory.RefusalCodes().size() == 2; }));
  EXPECT_EQ(mallory.RefusalCodes()[0], ErrorCode::InvalidOperation);
  t.PumpFrames(5);
  const Room* room = t.bravo->CurrentRoom();
  EXPECT_EQ(*room->Property("gameMode")->get_if<uint8_t>(), 8);
  EXPECT_TRUE(room->isOpen && room->isVisible);
  EXPECT_FALSE(t.bravo.notices->Has("RoomProperties"));
  EXPECT_TRUE(t.log->Contains("Only the master client changes the room's properties"));
  // The master may.
  ASSERT_TRUE(t.alpha->SetRoomProperties({{"round", Value(int32_t{2})}}));
  ASSERT_TRUE(t.PumpUntil([&] { return t.bravo->CurrentRoom()->Property("round") != nullptr; }));
}

void NobodySpeaksUnderAnotherName(HostileClientTest& t) {
  RawPeer& mallory = t.NewRaw("bravo");  // BRAVO's name in another case
  t.RawJoin(mallory, "hub");
  int malloryActor = t.ActorNamed("bravo (2)");
  ASSERT_NE(malloryActor, 0) << "a name taken in the room is told apart";
  MessageWriter rename(Msg::SetNickname);
  rename.Str("ALPHA");
  mallory.Send(rename.Finish());
  ASSERT_TRUE(t.PumpUntil([&] { return t.ActorNamed("ALPHA (2)") == malloryActor; }));
  mallory.Send(HostileClientTest::Rpc(t.avatarA, "Chat", RpcTarget::Others, 0, {Value("ALPHA"), Value("I am ALPHA")}));
  ASSERT_TRUE(t.PumpUntil([&] { return t.ChatsOn(t.bravo, t.avatarA) == 1; }));
  const auto& call = t.ProbeOn(t.bravo, t.avatarA)->calls[0];
  EXPECT_EQ(call.sender, malloryActor);
  EXPECT_EQ(call.senderNickname, "ALPHA (2)") << "the stamped sender carries the name the room holds for it";
  EXPECT_EQ(t.bravo->GetPlayer(1).nickname, "ALPHA");
}

// Old games that ask again and again are each refused, and their lines are
// held to the server's rate of refusal lines (2 a second here).
void AnotherVersionOfTheGame(HostileClientTest& t) {
  std::vector<RawPeer*> olds;
  for (int i = 0; i < 30; ++i) olds.push_back(&t.NewRaw("OLD", "0"));
  ASSERT_TRUE(t.PumpUntil([&] { return std::none_of(olds.begin(), olds.end(), [](RawPeer* r) { return r->connected; }); }));
  for (RawPeer* old : olds) ASSERT_EQ(old->RefusalCodes(), std::vector<int>{ErrorCode::AppVersionMismatch});
  int lines = t.log->Count("this server plays version 1 of the game, the client is version 0");
  EXPECT_GE(lines, 1);
  EXPECT_LE(lines, 15) << "the burst of 10 and what 2 a second give back meanwhile";
  TestClient newer = t.NewClient("NEWER", false);
  newer->settings.appVersion = "2";
  ASSERT_TRUE(newer->ConnectUsingSettings());
  ASSERT_TRUE(t.PumpUntil([&] { return newer.notices->Has("Disconnected AppVersionMismatch"); }));
  EXPECT_FALSE(newer.notices->Has("ConnectedToMaster"));
  EXPECT_TRUE(t.log->Contains("NetRelay: the server ends the connection: this server plays version 1"));
}

// ---------------------------------------------------------------- sizes and memory

void BigRoomProperties(HostileClientTest& t) {
  RawPeer& mallory = t.NewRaw("MALLORY");
  RoomOptions listed = t.DefaultRoom();  // a room list entry of 10 KB
  listed.customRoomProperties["banner"] = Value(Value::Bytes(10000, 'x'));
  listed.customRoomPropertiesForLobby.push_back("banner");
  RoomOptions hidden = t.DefaultRoom();  // 20 KB of properties, none listed
  hidden.customRoomProperties["blob"] = Value(Value::Bytes(10000, 1));
  hidden.customRoomProperties["blob2"] = Value(Value::Bytes(10000, 2));
  mallory.Send(HostileClientTest::Create("big1", listed, "openworld_0"));
  mallory.Send(HostileClientTest::Create("big2", hidden, "openworld_0"));
  ASSERT_TRUE(t.PumpUntil([&] { return mallory.RefusalCodes().size() == 2; }));
  EXPECT_EQ(mallory.RefusalCodes(), (std::vector<int>{ErrorCode::LimitReached, ErrorCode::LimitReached}));
  EXPECT_EQ(t.server->RoomCount(), 1u);
  // The master cannot grow its room past the limit either.
  ASSERT_TRUE(t.alpha->SetRoomProperties({{"blob", Value(Value::Bytes(16000, 3))}}));
  ASSERT_TRUE(t.PumpUntil([&] { return t.log->Contains("NetRelay: the server refused SetRoomProperties"); }));
  EXPECT_EQ(t.bravo->CurrentRoom()->Property("blob"), nullptr);
}

// Rooms at the size limit of what a lobby shows, more than a list holds, all
// from one maker (a server that lets one client make that many).
void ManyRoomsFromOneClient(ServerLimits& l) {
  l.maxRoomsPerClient = 1000;
  l.maxRoomsPerAddress = 1000;
  l.messagesPerSecond = 100000;
  l.messageBurst = 100000;
}

// Rooms in the lobby "crowded", each showing 220 bytes in its room list, made
// by one client (on a server that lets one client make that many).
void CrowdedLobby(HostileClientTest& t, int rooms) {
  RawPeer& maker = t.NewRaw("MAKER");
  RoomOptions o = t.DefaultRoom();
  o.emptyRoomTtlMs = 300000;
  o.customRoomProperties["banner"] = Value(std::string(220, 'x'));
  o.customRoomPropertiesForLobby.push_back("banner");
  for (int i = 0; i < rooms; ++i) {
    maker.Send(HostileClientTest::Create("r" + std::to_string(i), o, "crowded"));
    maker.Send(HostileClientTest::Leave());
  }
  ASSERT_TRUE(t.PumpUntil([&] { return t.server->RoomCount() == static_cast<size_t>(rooms) + 1; }, 2000));
}

void ALobbyFullOfRoomsStillListsThem(HostileClientTest& t) {
  CrowdedLobby(t, static_cast<int>(kMaxRoomsInList) + 20);
  ASSERT_FALSE(t.HasFatalFailure());
  TestClient watcher = t.NewClient("WATCHER");
  ASSERT_TRUE(watcher->JoinLobby("crowded"));
  ASSERT_TRUE(t.PumpUntil([&] { return watcher.notices->Has("RoomList " + std::to_string(kMaxRoomsInList)); }));
  EXPECT_EQ(watcher->RoomList().front().name, "r0") << "the oldest rooms";
  EXPECT_EQ(watcher->droppedMessages(), 0u);
}

// A client that asks for a lobby's long room list as often as its message
// budget lets it: the answers count in its byte budget.
void LobbyAnswerFlood(HostileClientTest& t) {
  CrowdedLobby(t, static_cast<int>(kMaxRoomsInList));
  ASSERT_FALSE(t.HasFatalFailure());
  RawPeer& mallory = t.NewRaw("MALLORY");
  MessageWriter join(Msg::JoinLobby);
  join.Str("crowded");
  const auto request = join.Finish();
  const uint64_t from = t.serverNow;
  for (int frame = 0; frame < 125; ++frame) {  // 2 s, 190 requests a second
    for (int i = 0; i < 3; ++i) mallory.Send(request);
    t.Pump();
  }
  t.PumpFrames(100);
  size_t answered = 0;
  for (const auto& m : mallory.received) {
    if (m.size() > 1 && m[1] == static_cast<uint8_t>(Msg::RoomList)) answered += m.size();
  }
  const auto& l = t.serverOptions.limits;
  EXPECT_GT(answered, 0u);
  EXPECT_LE(answered, l.byteBurst + l.bytesPerSecond * (t.serverNow - from) / 1000 + WireLimits::kMaxMessage)
      << "bytes of room lists past its budget";
}

void BigCachedCreations(HostileClientTest& t) {
  TestClient mallory = t.NewClient("MALLORY");
  t.JoinRoom(mallory, "hub");
  // Creation data past its size limit.
  EXPECT_NE(mallory->Instantiate("Test/Avatar", {}, engine::Quaternion(1, 0, 0, 0), 0, Value(Value::Bytes(5000, 7))),
            nullptr);
  ASSERT_TRUE(t.PumpUntil([&] { return t.log->Contains("creation data of"); }));
  // Data that is small on the wire and large in memory: 1000 values a creation.
  Value::Array inner(250);
  Value nested(Value::Array(4, Value(inner)));
  for (int i = 0; i < 12; ++i) {
    ASSERT_NE(mallory->Instantiate("Test/Avatar", {}, engine::Quaternion(1, 0, 0, 0), 0, nested), nullptr);
    t.PumpFrames(2);
  }
  ASSERT_TRUE(t.PumpUntil([&] { return t.log->Contains("the client's creations would hold"); }));
  EXPECT_LE(t.server->MemoryInUse(), static_cast<size_t>(t.serverOptions.limits.maxClientMemoryBytes) + 64 * 1024);
  // A late joiner still gets the whole room.
  TestClient late = t.NewClient("LATE");
  t.JoinRoom(late, "hub");
  ASSERT_TRUE(t.PumpUntil([&] { return t.ViewOn(late, t.avatarA) && t.ViewOn(late, t.avatarB); }));
  EXPECT_EQ(late->droppedMessages(), 0u);
}

// ---------------------------------------------------------------- counts and traffic

void RoomAndLobbyFloods(HostileClientTest& t) {
  RawPeer& mallory = t.NewRaw("MALLORY");
  RoomOptions lingering = t.DefaultRoom();  // kept after they empty, so they count against their maker
  lingering.emptyRoomTtlMs = 300000;
  for (int i = 0; i < 12; ++i) {
    mallory.Send(HostileClientTest::Create("flood" + std::to_string(i), lingering, "lobby" + std::to_string(i)));
    mallory.Send(HostileClientTest::Leave());
  }
  const int allowed = t.serverOptions.limits.maxRoomsPerClient;
  ASSERT_TRUE(t.PumpUntil([&] { return mallory.RefusalCodes().size() >= static_cast<size_t>(2 * (12 - allowed)); }));
  t.PumpFrames(5);
  auto refused = [&] {
    auto codes = mallory.RefusalCodes();
    return std::count(codes.begin(), codes.end(), ErrorCode::LimitReached);
  };
  EXPECT_EQ(refused(), 12 - allowed);
  EXPECT_EQ(t.server->RoomCount(), 1u + allowed);
  EXPECT_TRUE(t.log->Contains("a client may have at most"));
  // Its rooms hold its lobbies: a new one is refused too.
  MessageWriter join(Msg::JoinLobby);
  join.Str("yet-another");
  mallory.Send(join.Finish());
  ASSERT_TRUE(t.PumpUntil([&] { return refused() == 12 - allowed + 1; }));
  EXPECT_LE(static_cast<int>(t.server->LobbyStats().size()), 1 + t.serverOptions.limits.maxLobbiesPerClient);
}

// Server-wide caps of a few hundred, so that one address would fill them quickly.
void FewPlaces(ServerLimits& l) {
  l.maxRooms = 300;
  l.maxLobbies = 300;
}

// Each connection makes the rooms a client may and goes; the next one comes
// (every redirect is a new connection too). Answers until all are answered.
void RoomsFromOneAddress(HostileClientTest& t, int connections, bool lobbyEach) {
  RoomOptions lingering = t.DefaultRoom();  // kept after they empty, for as long as a room may be
  lingering.emptyRoomTtlMs = 300000;
  const int each = t.serverOptions.limits.maxRoomsPerClient;
  for (int i = 0; i < connections; ++i) {
    std::string me = Cat(lobbyEach ? "L" : "R", i);
    RawPeer& m = t.NewRaw(me, "1", "127.0.0.2");
    for (int k = 0; k < each; ++k) {
      m.Send(HostileClientTest::Create(Cat(me, "-", k), lingering, lobbyEach ? Cat(me, "-", k) : ""));
      m.Send(HostileClientTest::Leave());
    }
    ASSERT_TRUE(t.PumpUntil([&] { return m.Count(Msg::JoinedRoom) + m.Count(Msg::JoinFailed) == each; })) << me;
    t.DropRaw(m);
  }
}

void RoomsAndLobbiesFromOneAddress(HostileClientTest& t) {
  const ServerLimits& l = t.serverOptions.limits;
  RoomsFromOneAddress(t, 80, true);
  ASSERT_FALSE(t.HasFatalFailure());
  EXPECT_EQ(static_cast<int>(t.server->LobbyStats().size()), 1 + l.maxLobbiesPerAddress);
  EXPECT_TRUE(t.log->Contains("the clients of one address may bring at most"));
  RoomsFromOneAddress(t, 80, false);
  ASSERT_FALSE(t.HasFatalFailure());
  EXPECT_EQ(static_cast<int>(t.server->RoomCount()), 1 + l.maxRoomsPerAddress);
  EXPECT_TRUE(t.log->Contains("the clients of one address may have at most"));
}

// Memory limits a few megabytes large.
void LittleMemory(ServerLimits& l) {
  l.maxClientMemoryBytes = 64 << 10;
  l.maxAddressMemoryBytes = 1 << 20;
  l.maxServerMemoryBytes = 2 << 20;
}

void CreationsFromOneAddress(HostileClientTest& t) {
  RoomOptions lingering = t.DefaultRoom();
  lingering.emptyRoomTtlMs = 300000;
  Value::Array inner(250);  // small on the wire, large in memory
  Value nested(Value::Array(4, Value(inner)));
  for (int i = 0; i < 60; ++i) {
    RawPeer& m = t.NewRaw(Cat("M", i), "1", "127.0.0.2");
    m.Send(HostileClientTest::Create(Cat("m", i), lingering));
    ASSERT_TRUE(t.PumpUntil([&] { return m.Count(Msg::JoinedRoom) + m.Count(Msg::JoinFailed) == 1; }));
    // More than a client may keep, big ones and then small ones that fill
    // what is left (the first player of a room holds the view ids from 1000 on).
    for (int k = 0; k < kViewIdBlockSize; ++k) {
      Creation c;
      c.viewIds = {kFirstCreatedViewId + k};
      c.path = "Test/Avatar";
      if (k < 8) c.data = nested;
      MessageWriter w(Msg::Instantiate);
      Write(w, c);
      m.Send(w.Finish());
    }
    ASSERT_TRUE(t.PumpUntil([&] { return m.Count(Msg::Refused) + m.Count(Msg::JoinFailed) > 0; }));
    t.DropRaw(m);
  }
  const auto& l = t.serverOptions.limits;
  EXPECT_LE(t.server->MemoryInUse(), static_cast<size_t>(l.maxAddressMemoryBytes) + (64 << 10));
  EXPECT_TRUE(t.log->Contains("the creations of the clients of its address would hold"));
}

void ChatFlood(HostileClientTest& t) {
  TestClient mallory = t.NewClient("MALLORY");
  t.JoinRoom(mallory, "hub");
  ASSERT_TRUE(t.PumpUntil([&] { return t.ViewOn(mallory, t.avatarA) != nullptr; }));
  NetworkView* through = t.ViewOn(mallory, t.avatarA);
  for (int i = 0; i < 5000; ++i) through->RPC("Chat", RpcTarget::Others, std::string("MALLORY"), std::string("spam"));
  ASSERT_TRUE(t.PumpUntil([&] { return mallory.notices->Has("Disconnected OverBudget"); }, 600));
  t.PumpFrames(10);
  EXPECT_LE(t.ChatsOn(t.bravo, t.avatarA), static_cast<size_t>(t.serverOptions.limits.messageBurst));
  EXPECT_GT(t.ChatsOn(t.bravo, t.avatarA), 0u) << "up to its budget a client is served";
  EXPECT_LE(t.RefusalLinesAbout("MALLORY"), t.serverOptions.limits.refusalLinesPerClientPerMinute + 1);
  EXPECT_TRUE(t.log->Contains("far more traffic than a client may send; disconnected"));
  EXPECT_TRUE(t.bravo->InRoom());
}

void RelayAmplification(HostileClientTest& t) {
  // A room of 16 listeners: every byte the sender sends goes out 16 times.
  std::vector<RawPeer*> listeners;
  for (int i = 0; i < 14; ++i) {
    RawPeer& r = t.NewRaw("EAR" + std::to_string(i));
    t.RawJoin(r, "hub");
    listeners.push_back(&r);
  }
  RawPeer& mallory = t.NewRaw("MALLORY");
  t.RawJoin(mallory, "hub");
  for (int i = 0; i < 30; ++i) {
    mallory.Send(HostileClientTest::Rpc(t.avatarA, "Chat", RpcTarget::Others, 0,
                                        {Value("MALLORY"), Value(Value::Bytes(16000, 9))}));
  }
  t.PumpFrames(60);
  int heard = listeners.front()->Count(Msg::EvRpc);
  const auto& l = t.serverOptions.limits;
  EXPECT_GT(heard, 0);
  EXPECT_LE(heard * 16 * 16000, l.relayByteBurst + l.relayBytesPerSecond) << "the relay budget holds";
  EXPECT_TRUE(t.log->Contains("is over its relay budget"));
}

// The process's resident memory.
size_t ResidentBytes() {
  size_t pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPlainHeap = false;  // a sanitizer keeps what is freed for a while
#else
constexpr bool kPlainHeap = true;
#endif

// A player that reads its messages only every 2 s (of the server's time)
// while the rest of a room of 20 call it, each within its budget.
void SlowReader(HostileClientTest& t) {
  RawPeer& slow = t.NewRaw("SLOW");
  t.RawJoin(slow, "hub");
  const int slowActor = t.ActorNamed("SLOW");
  std::vector<RawPeer*> callers;
  for (int i = 0; i < 17; ++i) {
    callers.push_back(&t.NewRaw(Cat("CALLER", i)));
    t.RawJoin(*callers.back(), "hub");
  }
  slow.serviceEvery = 125;
  const size_t before = ResidentBytes();
  // 2 kB a frame each: within the 128 kB a second a client may send; 51 MB for it in all.
  const auto call = HostileClientTest::Rpc(t.avatarA, "Chat", RpcTarget::Player, slowActor,
                                           {Value("C"), Value(Value::Bytes(1900, 5))});
  for (int frame = 0; frame < 1500; ++frame) {
    for (RawPeer* c : callers) c->Send(call);
    t.Pump();
  }
  const size_t grown = ResidentBytes() - std::min(before, ResidentBytes());
  ASSERT_TRUE(t.PumpUntil([&] { return !slow.connected; }, 500));
  EXPECT_EQ(slow.disconnectData, kReasonTooFarBehind);
  EXPECT_TRUE(t.log->Contains("it reads too slowly and is disconnected"));
  if (kPlainHeap) {
    EXPECT_LT(grown, static_cast<size_t>(t.serverOptions.limits.maxWaitingBytes) * 4) << "bytes more in memory";
  }
  for (RawPeer* c : callers) t.DropRaw(*c);
}

// A call as long as a message may be: its relayed form carries the sender
// and is longer, so the server refuses it with a notice.
void CallOfTheLongestMessage(HostileClientTest& t) {
  RawPeer& mallory = t.NewRaw("MALLORY");
  t.RawJoin(mallory, "hub");
  RawPeer& ear = t.NewRaw("EAR");
  t.RawJoin(ear, "hub");
  auto callOf = [&](size_t bytes) {  // a call of exactly this many bytes
    Value::Array args(16, Value(Value::Bytes(WireLimits::kMaxBytes, 1)));
    size_t full = HostileClientTest::Rpc(t.avatarA, "Chat", RpcTarget::Others, 0, args).size();
    args.back() = Value(Value::Bytes(WireLimits::kMaxBytes - (full - bytes), 1));
    return HostileClientTest::Rpc(t.avatarA, "Chat", RpcTarget::Others, 0, args);
  };
  auto call = callOf(WireLimits::kMaxMessage);
  ASSERT_EQ(call.size(), WireLimits::kMaxMessage);
  mallory.Send(call);
  ASSERT_TRUE(t.PumpUntil([&] { return !mallory.RefusalCodes().empty(); }));
  EXPECT_EQ(mallory.RefusalCodes(), std::vector<int>{ErrorCode::LimitReached});
  EXPECT_TRUE(t.log->Contains("bytes as relayed, more than the 262144 a message may hold"));
  // A byte shorter, and the others hear it.
  t.PumpFrames(60);  // its byte budget refills
  mallory.Send(callOf(WireLimits::kMaxMessage - 1));
  ASSERT_TRUE(t.PumpUntil([&] { return ear.Count(Msg::EvRpc) == 1; }));
}

void CallsToAnAbsentPlayer(HostileClientTest& t) {
  RawPeer& mallory = t.NewRaw("MALLORY");
  t.RawJoin(mallory, "hub");
  for (int i = 0; i < 300; ++i) {
    mallory.Send(HostileClientTest::Rpc(t.avatarA, "Chat", RpcTarget::Player, 999, {Value("MALLORY"), Value("psst")}));
  }
  uint64_t dropped = t.server->droppedMessages();
  ASSERT_TRUE(t.PumpUntil([&] { return t.server->droppedMessages() >= dropped + 300; }));
  EXPECT_LE(t.RefusalLinesAbout("MALLORY"), t.serverOptions.limits.refusalLinesPerClientPerMinute + 1);
  EXPECT_TRUE(t.log->Contains("who is not active in room 'hub', is dropped"));
}

void ClaimedPingDoesNotCount(HostileClientTest& t) {
  t.server->SetRoundTripSource([](const ServerClientInfo& c) { return c.nickname == "MALLORY" ? 321 : 20; });
  RawPeer& mallory = t.NewRaw("MALLORY");
  t.RawJoin(mallory, "hub");
  mallory.Send(HostileClientTest::Rpc(t.avatarA, "AddPlayerPing", RpcTarget::MasterClient, 0,
                                      {Value(static_cast<int16_t>(t.avatarA)), Value(int16_t{1})}));
  ASSERT_TRUE(t.PumpUntil([&] { return t.ChatsOn(t.alpha, t.avatarA) == 1; }));
  EXPECT_EQ(t.ProbeOn(t.alpha, t.avatarA)->calls[0].senderRoundTripMs, 321) << "the server's figure, not the claim";
}

const HostileCase kCases[] = {
    {"SilentConnections", SilentConnections, SmallEntryPort},
    {"HalfOpenConnects", HalfOpenConnects, SmallEntryPort},
    {"ForgedSender", ForgedSender},
    {"ViewOwnership", ViewOwnership},
    {"RejoinToken", RejoinToken},
    {"OnlyTheMasterChangesTheRoom", OnlyTheMasterChangesTheRoom},
    {"NobodySpeaksUnderAnotherName", NobodySpeaksUnderAnotherName},
    {"AnotherVersionOfTheGame", AnotherVersionOfTheGame, [](ServerLimits& l) { l.refusalLinesPerSecond = 2; }},
    {"BigRoomProperties", BigRoomProperties},
    {"ALobbyFullOfRoomsStillListsThem", ALobbyFullOfRoomsStillListsThem, ManyRoomsFromOneClient},
    {"BigCachedCreations", BigCachedCreations},
    {"LobbyAnswerFlood", LobbyAnswerFlood, ManyRoomsFromOneClient},
    {"RoomAndLobbyFloods", RoomAndLobbyFloods},
    {"RoomsAndLobbiesFromOneAddress", RoomsAndLobbiesFromOneAddress, FewPlaces},
    {"CreationsFromOneAddress", CreationsFromOneAddress, LittleMemory},
    {"ChatFlood", ChatFlood},
    {"RelayAmplification", RelayAmplification},
    {"CallsToAnAbsentPlayer", CallsToAnAbsentPlayer},
    {"SlowReader", SlowReader},
    {"CallOfTheLongestMessage", CallOfTheLongestMessage},
    {"ClaimedPingDoesNotCount", ClaimedPingDoesNotCount},
};

TEST_P(HostileClientTest, IsRefusedOrBoundedAndTheServerGoesOn) {
  if (GetParam().limits) {
    GetParam().limits(serverOptions.limits);
    StartServer();
  }
  SetUpVictims();
  ASSERT_FALSE(HasFatalFailure());
  GetParam().attack(*this);
  ASSERT_FALSE(HasFatalFailure());
  AFreshPairStillMeets();
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileClientTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nrtest
