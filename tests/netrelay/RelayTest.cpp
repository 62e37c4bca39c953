// Networked creations, remote calls, observed state and the incoming queue;
// forged and malformed traffic in both directions.

#include <random>

#include "engine/Transform.h"
#include "netrelay/Enet.h"
#include "tests/netrelay/NetFixture.h"

using namespace netrelay;

namespace nrtest {
namespace {

// The clients are empty until a test or SetUpRoomOfThree assigns them, so using one earlier
// dereferences null.
class RelayTest : public NetTest {
 protected:
  // Three players in "room1", each with an avatar every client can see.
  void SetUpRoomOfThree() {
    a = NewClient("ALPHA");
    b = NewClient("BRAVO");
    c = NewClient("CHARLIE");
    // The order of entry fixes the actor numbers the tests rely on: ALPHA is 1 and, as creator,
    // the master, BRAVO is 2 and CHARLIE is 3.
    CreateRoom(a, "room1", DefaultRoom());
    JoinRoom(b, "room1");
    JoinRoom(c, "room1");
    // ALPHA's is the one avatar spawned here; the wait makes sure both other clients hold a copy
    // before a test calls through it.
    avatarA = SpawnAvatar(a)->GetComponent<NetworkView>();
    ASSERT_TRUE(PumpUntil([&] { return ViewOn(b, avatarA->ViewID()) && ViewOn(c, avatarA->ViewID()); }));
  }
  // Passes a missing view on as null, but callers that go straight to its calls must have waited
  // for the view.
  static RpcProbe* Probe(NetworkView* v) { return v ? v->GetComponent<RpcProbe>() : nullptr; }
  TestClient a, b, c;
  NetworkView* avatarA = nullptr;
};

TEST_F(RelayTest, RemoteCallsReachTheirTargetsWithTheSendersRecord) {
  SetUpRoomOfThree();
  int id = avatarA->ViewID();
  // Looks the view up anew each time and counts every call so far, so the numbers add up over the
  // whole test.
  auto calls = [&](TestClient& who) { return Probe(ViewOn(who, id))->calls.size(); };

  ASSERT_TRUE(avatarA->RPC("Chat", RpcTarget::Others, std::string("ALPHA"), std::string("hello")));
  ASSERT_TRUE(PumpUntil([&] { return calls(b) == 1 && calls(c) == 1; }));
  const auto& got = Probe(ViewOn(b, id))->calls[0];
  EXPECT_EQ(got.sender, 1);
  EXPECT_EQ(got.senderNickname, "ALPHA");
  EXPECT_EQ(got.b, "hello");
  EXPECT_EQ(calls(a), 0u) << "others only";

  // One step of a running tally: who calls, at which target, and the totals each client must then
  // show. The actor matters only for RpcTarget::Player and is 0 otherwise.
  struct Case {
    TestClient* from;
    RpcTarget target;
    int actor;
    std::vector<size_t> expected;  // calls on a, b, c afterwards
  };
  // The tally starts at 0, 1, 1 from the call above. All adds one everywhere for 1, 2, 2;
  // MasterClient adds one on ALPHA for 2, 2, 2; Player 3 adds one on CHARLIE for 2, 2, 3.
  Case cases[] = {
      {&a, RpcTarget::All, 0, {1, 2, 2}},
      {&b, RpcTarget::MasterClient, 0, {2, 2, 2}},
      {&b, RpcTarget::Player, 3, {2, 2, 3}},
  };
  for (auto& k : cases) {
    NetworkView* through = ViewOn(*k.from, id);
    ASSERT_TRUE(through->SendRpc("Chat", k.target, k.actor, {Value("X"), Value("y")}));
    // The totals must match exactly, so a call that also reached a wrong client leaves its total
    // too high and fails this wait or the next.
    ASSERT_TRUE(PumpUntil([&] {
      return calls(a) == k.expected[0] && calls(b) == k.expected[1] && calls(c) == k.expected[2];
    })) << "target " << static_cast<int>(k.target);
  }
  EXPECT_EQ(Probe(ViewOn(c, id))->calls.back().sender, 2) << "a call through another player's view is the caller's";
}

TEST_F(RelayTest, ArgumentsMustHaveTheHandlersTypes) {
  SetUpRoomOfThree();
  int id = avatarA->ViewID();
  NetworkView* onB = ViewOn(b, id);
  ASSERT_TRUE(onB->RPC("AddPlayerPing", RpcTarget::MasterClient, int16_t{12}, int16_t{34}));
  ASSERT_TRUE(PumpUntil([&] { return Probe(avatarA)->calls.size() == 1; }));
  // The handler packs both arguments into one number: 12 * 1000 + 34.
  EXPECT_EQ(Probe(avatarA)->calls[0].x, 12034);
  EXPECT_EQ(Probe(avatarA)->calls[0].sender, 2);

  // An int32_t where the handler takes int16_t. The sender accepts both calls, as the types and
  // the name are checked where the call arrives. The unknown name goes second, so once its
  // complaint is logged the mistyped call has been dealt with as well.
  ASSERT_TRUE(onB->RPC("AddPlayerPing", RpcTarget::MasterClient, int32_t{12}, int16_t{34}));
  ASSERT_TRUE(onB->RPC("NoSuchHandler", RpcTarget::MasterClient));
  ASSERT_TRUE(PumpUntil([&] { return log->Contains("has no handler"); }));
  EXPECT_TRUE(log->Contains("remote call 'AddPlayerPing' from player 2 on view " + std::to_string(id) +
                            " is dropped: argument 1 is Int 12"));
  EXPECT_EQ(Probe(avatarA)->calls.size(), 1u);
}

TEST_F(RelayTest, AForgedSenderIsRefused) {
  SetUpRoomOfThree();
  RawPeer& mallory = NewRaw("MALLORY");
  RawJoin(mallory, "room1");
  // MALLORY is the fourth to enter, so the 1 written below is another player's number.
  ASSERT_TRUE(PumpUntil([&] { return a.notices->Has("PlayerEntered 4"); }));
  int id = avatarA->ViewID();
  uint64_t droppedBefore = server->droppedMessages();

  // A relayed event with ALPHA as its sender, sent by a client.
  MessageWriter forged(Msg::EvRpc);
  forged.I32(1);
  forged.I32(id);
  forged.Str("Chat");
  forged.Val(Value(Value::Array{Value("ALPHA"), Value("give me your coins")}));
  mallory.Send(forged.Finish());
  // State for ALPHA's avatar, which it does not control.
  MessageWriter state(Msg::Serialize);
  state.U16(1);
  state.I32(id);
  state.Val(Value(Value::Array{Value(engine::Vector3(99, 0, 0)), Value(engine::Quaternion(1, 0, 0, 0))}));
  mallory.Send(state.Finish(), kChannelState);
  // And destroying it.
  MessageWriter destroy(Msg::Destroy);
  destroy.I32(id);
  mallory.Send(destroy.Finish());

  // One drop for each of the three messages. They travel on two channels, so the count is awaited
  // rather than the arrival of the last.
  ASSERT_TRUE(PumpUntil([&] { return server->droppedMessages() >= droppedBefore + 3; }));
  // Gives anything that was relayed after all the time to reach BRAVO before its copy is examined.
  PumpFrames(10);
  EXPECT_TRUE(log->Contains("EvRpc) is not one a client may send"));
  EXPECT_TRUE(log->Contains("which the sender does not control"));
  EXPECT_TRUE(Probe(ViewOn(b, id))->calls.empty());
  auto* sync = ViewOn(b, id)->GetComponent<NetworkTransformSync>();
  EXPECT_NE(sync->targetPosition().x, 99.f);
  EXPECT_NE(ViewOn(b, id), nullptr);
}

TEST_F(RelayTest, MalformedClientMessagesAreDroppedAndTheRoomGoesOn) {
  SetUpRoomOfThree();
  RawPeer& mallory = NewRaw("MALLORY");
  RawJoin(mallory, "room1");
  uint64_t droppedBefore = server->droppedMessages();

  // A well-formed call to start from: each bad message cut from it differs in one respect only, so
  // its refusal is due to that.
  MessageWriter valid(Msg::Rpc);
  valid.I32(avatarA->ViewID());
  valid.Str("Chat");
  valid.U8(static_cast<uint8_t>(RpcTarget::Others));
  valid.I32(0);
  valid.Val(Value(Value::Array{Value("M"), Value("x")}));
  std::vector<uint8_t> good = valid.Finish();
  int sent = 0;
  // Runs from the empty message to one byte short of the whole, so the complete call is never
  // sent.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(cut));
    mallory.Send(truncated);
    ++sent;
  }
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 40; ++i) {
    // Between 0 and 47 bytes, so some are shorter than a header.
    std::vector<uint8_t> noise(rng() % 48);
    for (auto& byte : noise) byte = static_cast<uint8_t>(rng());
    if (noise.size() > 1 && i % 2 == 0) noise[0] = kProtocolVersion;  // past the version check
    mallory.Send(noise, i % 3 == 0 ? kChannelState : kChannelReliable);
    ++sent;
  }
  auto badLength = good;
  // Flips one bit in the header, past the version and type bytes, and leaves the body as it was.
  badLength[2] ^= 1;
  mallory.Send(badLength);
  ++sent;
  // Every bad message must be counted, even though only a few are logged.
  ASSERT_TRUE(PumpUntil([&] { return server->droppedMessages() >= droppedBefore + static_cast<uint64_t>(sent); }));
  EXPECT_TRUE(log->Contains("further refusals are counted, not logged, for a while"));
  EXPECT_LE(log->Count("NetRelay server: client"), 12) << "refusal lines are rate-limited";

  int id = avatarA->ViewID();
  ASSERT_TRUE(avatarA->RPC("Chat", RpcTarget::Others, std::string("ALPHA"), std::string("still here")));
  // Exactly one call on BRAVO's copy shows two things: the room still relays, and none of the
  // shortened calls got through.
  ASSERT_TRUE(PumpUntil([&] { return Probe(ViewOn(b, id))->calls.size() == 1; }));
  EXPECT_TRUE(b->InRoom());
}

// A server of our own making that feeds a real client bad traffic.
class FakeServer {
 public:
  // The system picks the port, which is read back from the socket so that the client can be
  // pointed at it.
  FakeServer() {
    EnsureEnet();
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = 0;
    host_ = enet_host_create(&address, 4, kChannelCount, 0, 0);
    ENetAddress bound;
    enet_socket_get_address(host_->socket, &bound);
    port = bound.port;
  }
  ~FakeServer() { enet_host_destroy(host_); }
  // The fixture's Pump knows nothing of this server, so tests call this beside it. What the client
  // sends is thrown away unread, so every answer has to be sent by hand.
  void Service() {
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) peer = e.peer;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    enet_host_flush(host_);
  }
  // Needs a connected peer, which Service sets when the client's connection comes through.
  void Send(const std::vector<uint8_t>& bytes) {
    SendPacket(peer, kChannelReliable, bytes);
    enet_host_flush(host_);
  }
  ENetPeer* peer = nullptr;
  int port = 0;

 private:
  ENetHost* host_;
};

TEST_F(RelayTest, MalformedServerMessagesAreDroppedByTheClient) {
  FakeServer fake;
  // Left unconnected, because NewClient fills in the port of the fixture's own server and it must
  // be replaced first.
  TestClient x = NewClient("XRAY", false);
  x->settings.port = fake.port;
  ASSERT_TRUE(x->ConnectUsingSettings());
  auto pump = [&] {
    fake.Service();
    Pump();
  };
  // PumpUntil would step only the fixture, so these waits are loops that service the fake server
  // too.
  for (int i = 0; i < 200 && !fake.peer; ++i) pump();
  ASSERT_NE(fake.peer, nullptr);
  // The client counts as connected only once it is welcomed, so this well-formed message comes
  // before the bad ones.
  MessageWriter welcome(Msg::Welcome);
  welcome.Str("u1");
  welcome.Str("local");
  welcome.U16(0);
  fake.Send(welcome.Finish());
  for (int i = 0; i < 200 && !x->IsConnected(); ++i) pump();
  ASSERT_TRUE(x->IsConnected());

  MessageWriter list(Msg::RoomList);
  list.Str("");
  list.U16(1);
  RoomInfo info;
  info.name = "r";
  Write(list, info);
  std::vector<uint8_t> good = list.Finish();
  int sent = 0;
  for (size_t cut = 0; cut < good.size(); ++cut) {
    fake.Send(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    ++sent;
  }
  std::mt19937 rng(11);
  for (int i = 0; i < 30; ++i) {
    // Always at least a whole header, unlike the noise sent to the server, so the checks behind
    // the length of the header are reached.
    std::vector<uint8_t> noise(rng() % 40 + kHeaderSize);
    for (auto& byte : noise) byte = static_cast<uint8_t>(rng());
    noise[0] = kProtocolVersion;
    noise[1] = static_cast<uint8_t>(64 + rng() % 24);  // server message types
    fake.Send(noise);
    ++sent;
  }
  MessageWriter clientType(Msg::Rpc);  // not a server message at all
  fake.Send(clientType.Finish());
  ++sent;
  // Sent last on the same reliable channel, it arrives after all the bad messages. Once the client
  // is in the lobby they have all been handled, which is why the drop count can be compared
  // exactly.
  MessageWriter joined(Msg::LobbyJoined);
  joined.Str("openworld_0");
  fake.Send(joined.Finish());
  for (int i = 0; i < 200 && !x->InLobby(); ++i) pump();
  EXPECT_TRUE(x->InLobby()) << "a good message after the bad ones is handled";
  EXPECT_EQ(x->droppedMessages(), static_cast<uint64_t>(sent));
  EXPECT_TRUE(x->IsConnected());
  EXPECT_TRUE(log->Contains("NetRelay: dropped a message from the server"));
}

TEST_F(RelayTest, APausedQueueHoldsEverythingAndLosesNothing) {
  a = NewClient("ALPHA");
  b = NewClient("BRAVO");
  CreateRoom(a, "room1", DefaultRoom());
  JoinRoom(b, "room1");
  b->SetMessageQueueRunning(false);
  NetworkView* avatar = SpawnAvatar(a)->GetComponent<NetworkView>();
  // Numbered 0 to 29, so that a lost, doubled or reordered call shows in the values.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(avatar->RPC("Count", RpcTarget::Others, int32_t{i}));
  avatar->transform()->SetPosition({3, 0, 0});
  ASSERT_TRUE(a->SetRoomProperties({{"round", Value(int32_t{2})}}));
  TestClient late = NewClient("LATE");
  JoinRoom(late, "room1");
  // About a second of frames, in which everything above reaches BRAVO and has to wait in its
  // queue.
  PumpFrames(60);

  EXPECT_EQ(ViewOn(b, avatar->ViewID()), nullptr) << "nothing is handled while the queue is held";
  EXPECT_FALSE(b.notices->Has("RoomProperties"));
  EXPECT_FALSE(b.notices->Has("PlayerEntered 3"));
  // The creation and the 30 calls alone make 31; the property change and LATE's arrival come on
  // top.
  EXPECT_GT(b->QueuedMessages(), 30u);

  b->SetMessageQueueRunning(true);
  // Two frames are enough, as the messages are already on the client and need no trip to the
  // server.
  PumpFrames(2);
  NetworkView* copy = ViewOn(b, avatar->ViewID());
  ASSERT_NE(copy, nullptr);
  const auto& calls = Probe(copy)->calls;
  ASSERT_EQ(calls.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(calls[static_cast<size_t>(i)].x, i);
  EXPECT_TRUE(b.notices->InOrder({"RoomProperties", "PlayerEntered 3"}));
  ASSERT_NE(b->CurrentRoom()->Property("round"), nullptr);
  // The state travels unreliably, newest wins: the one the queue held is
  // there at once, and should the transport have dropped it on a loaded
  // machine, the same state comes again within a second.
  auto* sync = copy->GetComponent<NetworkTransformSync>();
  // 90 frames are one and a half seconds, which leaves room for the repeated state.
  EXPECT_TRUE(PumpUntil([&] { return sync->targetPosition().x == 3.f; }, 90)) << sync->targetPosition().x;
}

TEST_F(RelayTest, ALateJoinerGetsTheRoomsCreationsAfterItsJoinNotice) {
  a = NewClient("ALPHA");
  b = NewClient("BRAVO");
  CreateRoom(a, "room1", DefaultRoom());
  JoinRoom(b, "room1");
  NetworkView* kept = SpawnAvatar(a, {1, 0, 0})->GetComponent<NetworkView>();
  NetworkView* gone = SpawnAvatar(a, {2, 0, 0})->GetComponent<NetworkView>();
  NetworkView* given = SpawnAvatar(a, {3, 0, 0})->GetComponent<NetworkView>();
  int keptId = kept->ViewID(), goneId = gone->ViewID(), givenId = given->ViewID();
  ASSERT_TRUE(a->Destroy(gone));
  ASSERT_TRUE(given->TransferOwnership(2));
  // Once BRAVO owns the view, the server has handled the transfer and the destruction sent before
  // it, so LATE joins a settled room.
  ASSERT_TRUE(PumpUntil([&] { return ViewOn(b, givenId) && ViewOn(b, givenId)->IsMine(); }));

  TestClient late = NewClient("LATE");
  // As the launcher does: hold the queue in the joined notice, load, run it again.
  late.notices->onJoinedRoom = [&] { late->SetMessageQueueRunning(false); };
  JoinRoom(late, "room1");
  PumpFrames(5);
  // The queue was stopped inside the joined notice itself, so a creation handled in the same batch
  // would show up here.
  EXPECT_EQ(ViewOn(late, keptId), nullptr) << "the creations wait behind the joined notice";
  late->SetMessageQueueRunning(true);
  PumpFrames(2);
  ASSERT_NE(ViewOn(late, keptId), nullptr);
  ASSERT_NE(ViewOn(late, givenId), nullptr);
  EXPECT_EQ(ViewOn(late, goneId), nullptr);
  EXPECT_EQ(ViewOn(late, keptId)->transform()->position().x, 1.f);
  EXPECT_EQ(ViewOn(late, keptId)->CreatorActorNumber(), 1);
  // A transfer changes the owner but not the creator, and the late joiner must be told both: BRAVO
  // holds the view that ALPHA made.
  EXPECT_EQ(ViewOn(late, givenId)->OwnerActorNumber(), 2);
  EXPECT_EQ(ViewOn(late, givenId)->CreatorActorNumber(), 1);
  EXPECT_EQ(ViewOn(late, givenId)->OwnerNickname(), "BRAVO");
  EXPECT_FALSE(ViewOn(late, keptId)->IsMine());
}

TEST_F(RelayTest, OnlyTheControllerOrTheMasterDestroys) {
  a = NewClient("ALPHA");
  b = NewClient("BRAVO");
  CreateRoom(a, "room1", DefaultRoom());
  JoinRoom(b, "room1");
  int id = SpawnAvatar(b)->GetComponent<NetworkView>()->ViewID();
  int idA = SpawnAvatar(a)->GetComponent<NetworkView>()->ViewID();
  ASSERT_TRUE(PumpUntil([&] { return ViewOn(a, id) && ViewOn(b, idA); }));
  // Refused by BRAVO's own client through the return value, without waiting for the server.
  EXPECT_FALSE(b->Destroy(ViewOn(b, idA))) << "not BRAVO's";
  // The master takes the avatar over and removes it everywhere.
  ASSERT_TRUE(ViewOn(a, id)->TransferOwnership(1));
  // Follows the transfer with no pump between, so ALPHA's client has to accept both before the
  // server has answered either.
  ASSERT_TRUE(a->Destroy(ViewOn(a, id)));
  ASSERT_TRUE(PumpUntil([&] { return ViewOn(b, id) == nullptr; }));
  EXPECT_NE(ViewOn(b, idA), nullptr);
}

TEST_F(RelayTest, ObservedStateFollowsTheController) {
  a = NewClient("ALPHA");
  b = NewClient("BRAVO");
  CreateRoom(a, "room1", DefaultRoom());
  JoinRoom(b, "room1");
  NetworkView* avatar = SpawnAvatar(a)->GetComponent<NetworkView>();
  ASSERT_TRUE(PumpUntil([&] { return ViewOn(b, avatar->ViewID()); }));
  avatar->transform()->SetPosition({2, 0, 1});
  NetworkView* copy = ViewOn(b, avatar->ViewID());
  // The target jumps as soon as the state arrives, while the copy moves towards it over later
  // frames; hence the 30 frames before its position is compared.
  ASSERT_TRUE(PumpUntil([&] { return copy->GetComponent<NetworkTransformSync>()->targetPosition().x == 2.f; }));
  PumpFrames(30);
  EXPECT_NEAR(copy->transform()->position().x, 2.f, 0.01f);
  EXPECT_NEAR(copy->transform()->position().z, 1.f, 0.01f);
  // The copy's own movement is never sent back.
  copy->transform()->SetPosition({-4, 0, 0});
  // Time enough for the copy's position to travel back if it were sent; the original must stay at
  // 2.
  PumpFrames(20);
  EXPECT_NEAR(avatar->transform()->position().x, 2.f, 0.001f);
}

TEST_F(RelayTest, NetworkedCreationErrors) {
  a = NewClient("ALPHA");
  EXPECT_EQ(SpawnAvatar(a), nullptr) << "outside a room";
  CreateRoom(a, "room1", DefaultRoom());
  // This template loads but carries no NetworkView, so it cannot be networked. The next path tries
  // to climb out of the resources folder.
  EXPECT_EQ(a->Instantiate("Test/NoView", {}, engine::Quaternion(1, 0, 0, 0)), nullptr);
  EXPECT_TRUE(log->Contains("has no NetworkView"));
  EXPECT_EQ(a->Instantiate("../Test/Avatar", {}, engine::Quaternion(1, 0, 0, 0)), nullptr);
  // A player's ids run out only after many creations; more come from the room.
  std::set<int> ids;
  // The two frames after each creation let the server's grant of further ids arrive; the loop asks
  // for enough to use up the first ones.
  for (int i = 0; i < 60; ++i) {
    engine::GameObject* o = SpawnAvatar(a);
    ASSERT_NE(o, nullptr) << i;
    ids.insert(o->GetComponent<NetworkView>()->ViewID());
    PumpFrames(2);
  }
  // A set drops duplicates, so 60 entries mean that no id was given twice.
  EXPECT_EQ(ids.size(), 60u);
  // The set is sorted, so its last entry is the largest id. 32767 is the most an int16_t holds,
  // the type in which AddPlayerPing takes a view id.
  EXPECT_LT(*ids.rbegin(), 32768) << "view ids fit the game's 16-bit ids";
}

}  // namespace
}  // namespace nrtest
