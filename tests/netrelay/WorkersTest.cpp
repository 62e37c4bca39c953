// A relay node with several workers, each in its own thread with its own host:
// rooms spread over them, clients that come in anywhere meet in one room, and
// lobbies, room lists, statistics and room names stay one view.

#include <gtest/gtest.h>

#include <set>

#include "engine/Text.h"
#include "netrelay/PortRange.h"
#include "tests/netrelay/NetFixture.h"

namespace nrtest {
namespace {

using namespace netrelay;

class WorkersTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    serverOptions.workers = 3;
    StartServer();
    server->SetClock(nullptr);  // the workers' threads read the steady clock
  }
  // The workers answer in their own time: each frame gives them a millisecond.
  bool Await(const std::function<bool()>& condition, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      server->Service(1);
      world->Step(1.f / 60);
    }
    return condition();
  }
  TestClient Connected(const std::string& nickname) {
    TestClient c = NewClient(nickname, false);
    c->ConnectUsingSettings();
    EXPECT_TRUE(Await([&] { return c->IsConnected(); }));
    return c;
  }
};

TEST_F(WorkersTest, RoomsSpreadOverTheWorkersAndClientsMeetWhereTheRoomIs) {
  ASSERT_EQ(server->workerPorts().size(), 3u);
  std::vector<TestClient> hosts;
  for (int i = 0; i < 9; ++i) {
    hosts.push_back(Connected("H" + std::to_string(i)));
    ASSERT_TRUE(hosts.back()->CreateRoom("room" + std::to_string(i), DefaultRoom()));
  }
  ASSERT_TRUE(Await([&] {
    for (auto& h : hosts)
      if (!h->InRoom()) return false;
    return true;
  }));
  std::set<int> workers;
  for (const ServerClientInfo& info : server->Clients()) {
    if (!info.room.empty()) workers.insert(info.worker);
  }
  EXPECT_GE(workers.size(), 2u) << "every room on one worker";
  EXPECT_EQ(server->RoomCount(), 9u);

  // A guest comes in at the first worker and is sent on to each room's own.
  for (int i : {0, 4, 8}) {
    TestClient guest = Connected("G" + std::to_string(i));
    ASSERT_TRUE(guest->JoinRoom("room" + std::to_string(i)));
    ASSERT_TRUE(Await([&] { return guest->InRoom() && hosts[i]->CurrentRoom()->PlayerCount() == 2; }));
    EXPECT_EQ(guest->CurrentRoom()->name, "room" + std::to_string(i));
    EXPECT_TRUE(guest.notices->Has("JoinedRoom"));
    EXPECT_EQ(guest.notices->Count("ConnectedToMaster"), 1) << "the redirect is the client library's own business";
    guest->LeaveRoom();
    ASSERT_TRUE(Await([&] { return hosts[i]->CurrentRoom()->PlayerCount() == 1; }));
  }
}

TEST_F(WorkersTest, LobbiesRoomListsNamesAndRandomJoinsSpanEveryWorker) {
  std::vector<TestClient> hosts;
  for (int i = 0; i < 6; ++i) {
    hosts.push_back(Connected("H" + std::to_string(i)));
    ASSERT_TRUE(hosts.back()->JoinLobby("openworld_0"));
    ASSERT_TRUE(Await([&] { return hosts.back()->InLobby(); }));
    ASSERT_TRUE(hosts.back()->CreateRoom("w" + std::to_string(i), DefaultRoom()));
    ASSERT_TRUE(Await([&] { return hosts.back()->InRoom(); }));
  }
  TestClient watcher = Connected("W");
  ASSERT_TRUE(watcher->JoinLobby("openworld_0"));
  ASSERT_TRUE(Await([&] { return watcher->RoomList().size() == 6; })) << watcher->RoomList().size();
  auto lobbyPlayers = [&] {
    for (auto& s : server->LobbyStats())
      if (s.name == "openworld_0") return s.playerCount;
    return -1;
  };
  EXPECT_EQ(lobbyPlayers(), 7);  // six in rooms, one in the lobby

  // A name is unique across the workers, whichever one is asked.
  TestClient copycat = Connected("C");
  ASSERT_TRUE(copycat->CreateRoom("w3", DefaultRoom()));
  ASSERT_TRUE(Await([&] { return copycat.notices->Has("CreateRoomFailed " + std::to_string(ErrorCode::RoomNameTaken)); }));

  // A random join of the lobby finds a room wherever it is.
  ASSERT_TRUE(watcher->JoinRandomRoom({}, 0, MatchingMode::Random));
  ASSERT_TRUE(Await([&] { return watcher->InRoom(); }));
  EXPECT_EQ(watcher->CurrentRoom()->PlayerCount(), 2);
  ASSERT_TRUE(Await([&] { return lobbyPlayers() == 7; }));
}

// A node of three workers takes three ports; one of them held by another
// socket (the OS gave it out, so it is an ephemeral one) stops the node before
// any worker starts, with the port, the range and the reason named.
TEST_F(WorkersTest, APortOfTheWorkersRangeInUseStopsTheNodeWithTheRangeNamed) {
  ENetAddress any;
  enet_address_set_host(&any, "127.0.0.1");
  any.port = 0;
  ENetHost* holder = enet_host_create(&any, 1, 1, 0, 0);
  ASSERT_NE(holder, nullptr);
  ENetAddress held;
  ASSERT_EQ(enet_socket_get_address(holder->socket, &held), 0);
  int busy = held.port;
  ServerOptions o;
  o.host = "127.0.0.1";
  o.port = busy - 2;
  o.workers = 3;
  Server node;
  EXPECT_FALSE(node.Start(o));
  enet_host_destroy(holder);
  EXPECT_TRUE(log->Contains(engine::Cat("port ", busy, " is in use on 127.0.0.1; the 3 workers listen on ", busy - 2,
                                        "..", busy)));
  if (EphemeralPortRange()) EXPECT_TRUE(log->Contains("which meets the system's ephemeral ports"));
  EXPECT_FALSE(log->Contains(engine::Cat("listening on 127.0.0.1:", busy - 2))) << "no worker started";
}

TEST_F(WorkersTest, ARejoinTakesOverOnTheWorkerOfTheRoom) {
  // Rooms until one lives on a worker other than the first, where clients come in.
  std::vector<TestClient> hosts;
  std::string room;
  for (int i = 0; i < 9 && room.empty(); ++i) {
    hosts.push_back(Connected("H" + std::to_string(i)));
    ASSERT_TRUE(hosts.back()->CreateRoom("r" + std::to_string(i), DefaultRoom()));
    ASSERT_TRUE(Await([&] { return hosts.back()->InRoom(); }));
    for (const ServerClientInfo& info : server->Clients()) {
      if (info.nickname == "H" + std::to_string(i) && info.worker != 0) room = info.room;
    }
  }
  ASSERT_FALSE(room.empty()) << "every room on the first worker";
  TestClient guest = Connected("G");
  ASSERT_TRUE(guest->JoinRoom(room));
  ASSERT_TRUE(Await([&] { return guest->InRoom(); }));
  ExpectSilentLossTakenOver(*server, hosts.back(), guest, [&](const std::function<bool()>& done) { return Await(done); });
}

}  // namespace
}  // namespace nrtest
