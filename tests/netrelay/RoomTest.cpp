// Connection, lobbies, matchmaking, the master client and rejoin, over the
// real loopback.

#include "tests/netrelay/NetFixture.h"

using namespace netrelay;

namespace nrtest {
namespace {

// Runs real clients against a server in the same process and checks what each one hears and ends
// up holding. A request returns at once with whether it was accepted; its outcome arrives later,
// so tests pump frames until a condition holds and only then look at the recorded notices and the
// client's state. ASSERT guards what later lines depend on, such as a pointer about to be
// followed. The server's time is moved by hand through serverNow, which lets a test cross a time
// to live without waiting for it.
class RoomTest : public NetTest {};

TEST_F(RoomTest, TwoClientsMeetInOneRoom) {
  TestClient a = NewClient("ALPHA");
  TestClient b = NewClient("BRAVO");
  CreateRoom(a, "room1", DefaultRoom());
  JoinRoom(b, "room1");
  // The news of b reaches a over a's own connection, so b being in the room does not mean a has
  // heard; the list below is compared only after it has.
  ASSERT_TRUE(PumpUntil([&] { return a.notices->Has("PlayerEntered 2"); }));

  // The whole list is compared, so an extra or repeated notice fails the test as well as a wrong
  // order.
  EXPECT_EQ(a.notices->lines, (std::vector<std::string>{"ConnectedToMaster", "LobbyStats", "CreatedRoom",
                                                        "JoinedRoom", "PlayerEntered 2"}));
  EXPECT_FALSE(b.notices->Has("CreatedRoom"));
  EXPECT_EQ(a->LocalPlayer().actorNumber, 1);
  EXPECT_EQ(b->LocalPlayer().actorNumber, 2);
  EXPECT_TRUE(a->IsMasterClient());
  EXPECT_FALSE(b->IsMasterClient());
  EXPECT_EQ(b->MasterClient().nickname, "ALPHA");
  EXPECT_EQ(b->GetPlayer(1).nickname, "ALPHA");
  EXPECT_EQ(a->GetPlayer(2).nickname, "BRAVO");

  const Room* room = b->CurrentRoom();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->PlayerCount(), 2);
  EXPECT_EQ(room->maxPlayers, 20);
  EXPECT_EQ(room->playerTtlMs, 10000);
  ASSERT_NE(room->Property("gameMode"), nullptr);
  // get_if gives null when the value holds another type, so an 8 that arrived as an int32_t would
  // stop here and not reach the comparison.
  ASSERT_NE(room->Property("gameMode")->get_if<uint8_t>(), nullptr) << "the mode travels as one byte";
  EXPECT_EQ(*room->Property("gameMode")->get_if<uint8_t>(), 8);
  EXPECT_EQ(room->propertiesListedInLobby, (std::vector<std::string>{"map", "gameMode"}));
}

TEST_F(RoomTest, ConnectWhileConnectedIsHarmless) {
  TestClient a = NewClient("ALPHA");
  CreateRoom(a, "room1", DefaultRoom());
  // The second call reports success without starting anything: the room is kept, no second
  // ConnectedToMaster comes and the server still counts one client.
  EXPECT_TRUE(a->ConnectUsingSettings());
  // There is no event to wait for, so a fixed run of frames gives an unwanted reconnect the time
  // to show itself.
  PumpFrames(10);
  EXPECT_TRUE(a->InRoom());
  EXPECT_EQ(a.notices->Count("ConnectedToMaster"), 1);
  EXPECT_EQ(server->ClientCount(), 1u);
}

TEST_F(RoomTest, RoomNamesAreUniqueAcrossLobbies) {
  TestClient a = NewClient("ALPHA");
  TestClient b = NewClient("BRAVO");
  ASSERT_TRUE(a->JoinLobby("openworld_0"));
  ASSERT_TRUE(b->JoinLobby("openworld_1"));
  // Both must be inside their lobbies first, because the lobby a client is in decides where its
  // room is created.
  ASSERT_TRUE(PumpUntil([&] { return a->InLobby() && b->InLobby(); }));
  CreateRoom(a, "abc", DefaultRoom());
  EXPECT_EQ(a->CurrentRoom()->lobby, "openworld_0") << "a create while in a lobby goes to that lobby";

  // The request itself is accepted and the refusal comes back as a notice. Waiting for IsJoining
  // to fall works for success and failure alike, where waiting for InRoom would run out.
  ASSERT_TRUE(b->CreateRoom("abc", DefaultRoom()));
  ASSERT_TRUE(PumpUntil([&] { return !b->IsJoining(); }));
  EXPECT_TRUE(b.notices->Has("CreateRoomFailed " + std::to_string(ErrorCode::RoomNameTaken)));

  ASSERT_TRUE(b->JoinRoom("missing"));
  ASSERT_TRUE(PumpUntil([&] { return !b->IsJoining(); }));
  EXPECT_TRUE(b.notices->Has("JoinRoomFailed 32758"));

  JoinRoom(b, "abc");  // a join by name finds the room whatever its lobby
  EXPECT_EQ(b->CurrentRoom()->name, "abc");
}

TEST_F(RoomTest, LobbyJoinAlwaysBringsARoomListAndTheCurrentLobbyRule) {
  TestClient a = NewClient("ALPHA");
  EXPECT_FALSE(a->CurrentLobby().has_value());
  ASSERT_TRUE(a->JoinLobby("openworld_0"));
  // Nothing is pumped between the request and this check, so the value cannot have come from the
  // server's answer.
  EXPECT_EQ(a->CurrentLobby(), "openworld_0") << "set by the request";
  ASSERT_TRUE(PumpUntil([&] { return a.notices->Has("RoomList 0"); }));
  EXPECT_TRUE(a.notices->InOrder({"JoinedLobby", "RoomList 0"})) << "an empty list too, right after the join";

  TestClient b = NewClient("BRAVO");
  ASSERT_TRUE(b->JoinLobby("openworld_0"));
  ASSERT_TRUE(PumpUntil([&] { return b.notices->Has("RoomList 0"); }));
  CreateRoom(b, "hub", DefaultRoom());
  // The number in the notice follows the size of the list: 0 while the lobby was empty, 1 once hub
  // is in it.
  ASSERT_TRUE(PumpUntil([&] { return a.notices->Has("RoomList 1"); }));
  ASSERT_EQ(a->RoomList().size(), 1u);
  EXPECT_EQ(a->RoomList()[0].name, "hub");
  EXPECT_EQ(a->RoomList()[0].customProperties.size(), 2u) << "the lobby-listed properties";

  ASSERT_TRUE(a->LeaveLobby());
  ASSERT_TRUE(PumpUntil([&] { return !a->InLobby(); }));
  // CurrentLobby outlives membership, so code that needs to know whether the client is in a lobby
  // has to ask InLobby.
  EXPECT_EQ(a->CurrentLobby(), "openworld_0") << "kept after the lobby is left";
}

TEST_F(RoomTest, LobbyStatisticsCountPlayersAndRooms) {
  TestClient a = NewClient("ALPHA");
  TestClient b = NewClient("BRAVO");
  TestClient watcher = NewClient("WATCH");
  ASSERT_TRUE(a->JoinLobby("openworld_0"));
  ASSERT_TRUE(b->JoinLobby("openworld_1"));
  ASSERT_TRUE(PumpUntil([&] { return b->InLobby(); }));
  CreateRoom(b, "r1", DefaultRoom());
  // Gives null for a lobby not listed yet. The entry is looked up again at each use and not kept,
  // since the list can change while frames are pumped.
  auto find = [&](const std::string& name) -> const LobbyStatistics* {
    for (auto& s : watcher->LobbyStatisticsList()) {
      if (s.name == name) return &s;
    }
    return nullptr;
  };
  ASSERT_TRUE(PumpUntil([&] { return find("openworld_1") && find("openworld_1")->roomCount == 1; }));
  ASSERT_NE(find(""), nullptr) << "the default lobby is listed";
  ASSERT_NE(find("openworld_0"), nullptr);
  EXPECT_EQ(find("openworld_0")->playerCount, 1);
  EXPECT_EQ(find("openworld_0")->roomCount, 0);
  // Entering a room does not take a player out of the lobby's count: openworld_1 has one player
  // and one room, openworld_0 one player and no room.
  EXPECT_EQ(find("openworld_1")->playerCount, 1) << "the player in the lobby's room";
  // Lobbies are listed in the order they appeared.
  ASSERT_GE(watcher->LobbyStatisticsList().size(), 3u);
  EXPECT_EQ(watcher->LobbyStatisticsList()[1].name, "openworld_0");
  EXPECT_EQ(watcher->LobbyStatisticsList()[2].name, "openworld_1");
}

TEST_F(RoomTest, RandomJoinMatchesPropertiesOrFails) {
  TestClient a = NewClient("ALPHA");
  TestClient b = NewClient("BRAVO");
  TestClient c = NewClient("CHARLIE");
  RoomOptions tag = DefaultRoom();
  // Only the mode differs between the two rooms: world keeps the default 8, tag holds 0.
  tag.customRoomProperties["gameMode"] = Value(uint8_t{0});
  CreateRoom(a, "world", DefaultRoom());
  CreateRoom(b, "tag", tag);

  // 5 equals neither 8 nor 0, so the filter has to end in a failure and not fall back to some open
  // room.
  ASSERT_TRUE(c->JoinRandomRoom({{"gameMode", Value(uint8_t{5})}}));
  ASSERT_TRUE(PumpUntil([&] { return !c->IsJoining(); }));
  EXPECT_TRUE(c.notices->Has("JoinRandomFailed " + std::to_string(ErrorCode::NoMatchFound)));

  // The number is the one tag holds, but as an int32_t: matching compares the type along with the
  // value.
  ASSERT_TRUE(c->JoinRandomRoom({{"gameMode", Value(int32_t{0})}}));
  ASSERT_TRUE(PumpUntil([&] { return !c->IsJoining(); }));
  EXPECT_FALSE(c->InRoom()) << "an int is not the byte the room holds";

  ASSERT_TRUE(c->JoinRandomRoom({{"gameMode", Value(uint8_t{0})}}));
  ASSERT_TRUE(PumpUntil([&] { return c->InRoom(); }));
  EXPECT_EQ(c->CurrentRoom()->name, "tag");
  // This refusal is immediate, through the return value, unlike the failed matches above, which
  // were accepted and then answered by a notice.
  EXPECT_FALSE(c->JoinRandomRoom()) << "no matchmaking from inside a room";
}

TEST_F(RoomTest, MasterHandsOverWhenTheMasterLeavesAndOnRequest) {
  TestClient a = NewClient("ALPHA");
  TestClient b = NewClient("BRAVO");
  TestClient c = NewClient("CHARLIE");
  CreateRoom(a, "room1", DefaultRoom());
  JoinRoom(b, "room1");
  JoinRoom(c, "room1");

  ASSERT_TRUE(a->LeaveRoom());
  // Actors 2 and 3 remain and the role goes to 2. Both are waited for, since each hears of the new
  // master separately.
  ASSERT_TRUE(PumpUntil([&] { return b.notices->Has("Master 2") && c.notices->Has("Master 2"); }));
  EXPECT_TRUE(b->IsMasterClient());
  EXPECT_TRUE(b.notices->InOrder({"Master 2", "PlayerLeft 1"}))
      << "a leave for good, not inactive, heard after the new master";
  // After a room, the client is back on the master server.
  ASSERT_TRUE(PumpUntil([&] { return !a->InRoom(); }));
  EXPECT_TRUE(a.notices->InOrder({"LeftRoom", "ConnectedToMaster"}));

  // Only the master hands the role over: another player's request is refused.
  c->SetMasterClient(3);
  // A refused request brings no change to wait for, so some frames pass before checking that the
  // role stayed with 2.
  PumpFrames(10);
  EXPECT_TRUE(b->IsMasterClient());
  ASSERT_TRUE(b->SetMasterClient(3));
  ASSERT_TRUE(PumpUntil([&] { return b.notices->Has("Master 3") && c->IsMasterClient(); }));
  EXPECT_FALSE(b->IsMasterClient());
}

TEST_F(RoomTest, LostConnectionGivesLeftRoomBeforeDisconnected) {
  TestClient a = NewClient("ALPHA");
  TestClient b = NewClient("BRAVO");
  CreateRoom(a, "room1", DefaultRoom());
  JoinRoom(b, "room1");
  b->SimulateConnectionLoss();
  // The room's player time to live is 10000 ms, so a lost connection first makes the player
  // inactive; the plain PlayerLeft is for one who is gone for good.
  ASSERT_TRUE(PumpUntil([&] { return a.notices->Has("PlayerLeft 2 inactive"); }));
  ASSERT_GE(b.notices->lines.size(), 2u);
  EXPECT_TRUE(b.notices->InOrder({"LeftRoom", "Disconnected ConnectionLost"}));
  EXPECT_FALSE(b->IsConnected());
  ASSERT_NE(a->GetPlayer(2).actorNumber, 0) << "the inactive player stays in the table";
  EXPECT_TRUE(a->GetPlayer(2).isInactive);
  // Inactive players stay in the table but are not counted: two entries, a count of one.
  EXPECT_EQ(a->CurrentRoom()->PlayerCount(), 1);
}

TEST_F(RoomTest, RejoinWithinTheTimeToLiveKeepsTheActorAndItsObjects) {
  TestClient a = NewClient("ALPHA");
  TestClient b = NewClient("BRAVO");
  CreateRoom(a, "room1", DefaultRoom());
  JoinRoom(b, "room1");
  engine::GameObject* avatar = SpawnAvatar(b);
  ASSERT_NE(avatar, nullptr);
  int viewId = avatar->GetComponent<NetworkView>()->ViewID();
  ASSERT_TRUE(PumpUntil([&] { return ViewOn(a, viewId) != nullptr; }));
  // Held across the loss and the return, so the later checks speak of this very object and not of
  // a replacement with the same view id.
  engine::Ref<engine::GameObject> copyOnA = ViewOn(a, viewId)->gameObject();

  b->SimulateConnectionLoss();
  ASSERT_TRUE(PumpUntil([&] { return a.notices->Has("PlayerLeft 2 inactive"); }));
  // Control and ownership part here: the master may act on the object while its owner number stays
  // 2, which lets b take it back on return.
  EXPECT_TRUE(ViewOn(a, viewId)->IsMine()) << "the master controls an inactive player's object";
  EXPECT_FALSE(ViewOn(a, viewId)->IsOwnerActive());
  EXPECT_EQ(ViewOn(a, viewId)->OwnerActorNumber(), 2);
  // 9000 ms is still inside the 10000 ms time to live, so the place of actor 2 is kept.
  serverNow += 9000;
  ASSERT_TRUE(b->ReconnectAndRejoin());
  ASSERT_TRUE(PumpUntil([&] { return b->InRoom(); }));
  EXPECT_EQ(b->LocalPlayer().actorNumber, 2);
  EXPECT_TRUE(b.notices->Has("JoinedRoom"));
  PumpFrames(5);
  NetworkView* mine = ViewOn(b, viewId);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->gameObject(), avatar) << "the same avatar, not a new one";
  EXPECT_TRUE(mine->IsMine());
  EXPECT_TRUE(copyOnA);
  ASSERT_TRUE(PumpUntil([&] { return a.notices->Has("PlayerEntered 2"); }));
  EXPECT_FALSE(a->GetPlayer(2).isInactive);

  // Dropped again and past the time to live: gone for good, no way back.
  b->SimulateConnectionLoss();
  // The first loss already left one such notice, so the second is recognised by the count reaching
  // 2.
  ASSERT_TRUE(PumpUntil([&] { return a.notices->Count("PlayerLeft 2 inactive") == 2; }));
  // One millisecond past the 10000 ms limit, counted from this second loss.
  serverNow += 10001;
  ASSERT_TRUE(PumpUntil([&] { return a.notices->Has("PlayerLeft 2"); }));
  EXPECT_TRUE(copyOnA) << "clean-up on leave is off: the room keeps the object";
  EXPECT_EQ(ViewOn(a, viewId)->OwnerActorNumber(), 0) << "left behind without an owner";
  TestClient late = NewClient("LATE");
  JoinRoom(late, "room1");
  // This client was never in the room with actor 2, so both the object and its missing owner must
  // come from what the room has kept.
  ASSERT_TRUE(PumpUntil([&] { return ViewOn(late, viewId) != nullptr; }));
  EXPECT_EQ(ViewOn(late, viewId)->OwnerActorNumber(), 0);
  // True only means the attempt has begun; the server's refusal follows as a notice.
  ASSERT_TRUE(b->ReconnectAndRejoin());
  ASSERT_TRUE(PumpUntil([&] { return b.notices->Has("JoinRoomFailed " + std::to_string(ErrorCode::RejoinRefused)); }));
  EXPECT_FALSE(b->InRoom());
}

// A loss the server has not noticed (an outage of the network or of the
// server): the rejoin takes the player over from the connection it still holds.
TEST_F(RoomTest, ARejoinTakesOverFromAConnectionTheServerStillHolds) {
  TestClient a = NewClient("ALPHA");
  TestClient b = NewClient("BRAVO");
  CreateRoom(a, "room1", DefaultRoom());
  JoinRoom(b, "room1");
  // The helper is handed the way to pump, so the same scenario can also run where the server has
  // worker threads and frames must wait for them.
  ExpectSilentLossTakenOver(*server, a, b, [&](const std::function<bool()>& done) { return PumpUntil(done); });
  EXPECT_EQ(server->droppedMessages(), 0u) << "nothing was refused";
}

TEST_F(RoomTest, CleanupOnLeaveRemovesTheLeaversCreations) {
  TestClient a = NewClient("ALPHA");
  TestClient b = NewClient("BRAVO");
  RoomOptions o = DefaultRoom();
  // With this set, b's leaving takes its avatar off a's side too; without it the object would stay
  // in the room with owner 0.
  o.cleanupCacheOnLeave = true;
  CreateRoom(a, "room1", o);
  JoinRoom(b, "room1");
  // The view id is the same on every client, so the number is enough to find b's avatar on a.
  int viewId = SpawnAvatar(b)->GetComponent<NetworkView>()->ViewID();
  ASSERT_TRUE(PumpUntil([&] { return ViewOn(a, viewId) != nullptr; }));
  ASSERT_TRUE(b->LeaveRoom());
  ASSERT_TRUE(PumpUntil([&] { return ViewOn(a, viewId) == nullptr; }));
  EXPECT_TRUE(a.notices->Has("PlayerLeft 2"));
}

TEST_F(RoomTest, PingIsTheMeasuredRoundTrip) {
  // Left unconnected, so that the clock is replaced before any ping is timed.
  TestClient a = NewClient("ALPHA", false);
  double t = 100;
  a->clock = [&] { return t; };
  ASSERT_TRUE(a->ConnectUsingSettings());
  // 0 stands for no measurement yet, which is why the loop below waits for a value above it.
  EXPECT_EQ(a->GetPing(), 0);
  // Each pump is 40 ms on the client's clock; a ping and its answer are a frame apart.
  ASSERT_TRUE(PumpUntil([&] {
    // The clock moves inside the condition, so each check adds 0.04 s and a round trip can only
    // come out in whole steps of 40 ms.
    t += 0.04;
    return a->GetPing() > 0;
  }));
  // One to three steps pass: 40, 80 or 120. A value such as 17 would mean the ping was timed by
  // some other clock. As 0 is also a multiple of 40, the lower bound is checked separately.
  EXPECT_EQ(a->GetPing() % 40, 0);
  EXPECT_GE(a->GetPing(), 40);
  EXPECT_LE(a->GetPing(), 120);
}

}  // namespace
}  // namespace nrtest
