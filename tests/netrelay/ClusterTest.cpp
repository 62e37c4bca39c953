// Relay nodes in a cluster on one Redis directory: clients that come in at
// different nodes meet in one room, room names stay unique across the nodes,
// lobbies and their statistics span them, a killed node's rooms leave the
// listing, and an unreachable directory stops a node at start-up.
// The test starts its own redis-server on a free loopback port, and the node it
// kills is a netrelay-server process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>

#include "tests/netrelay/NetFixture.h"
#include "tests/support/RedisRun.h"

namespace nrtest {
namespace {

using namespace netrelay;
using testing_support::FreeTcpPort;
using testing_support::ProgramRun;
namespace fs = std::filesystem;

class ClusterTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    dir = fs::temp_directory_path() / ("netrelay-cluster-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // On a free port, or again on the port of the last one (with nothing of what it held).
  void StartRedis(bool again = false) {
    int port = again ? redisPort : FreeTcpPort();
    ASSERT_GT(port, 0);
    redisPort = port;
    if (again) redis.reset();
    directory = "127.0.0.1:" + std::to_string(port);
    redis = testing_support::StartRedis(port, dir, dir / (again ? "redis-again.log" : "redis.log"));
    ASSERT_TRUE(redis) << "redis-server did not start";
  }
  void TearDown() override {
    clients.clear();
    nodes.clear();
    if (processNode) processNode->Stop();
    if (redis) redis->Stop();
    NetTest::TearDown();
    fs::remove_all(dir);
  }
  // Every test client comes from 127.0.0.1: a test that needs more of them
  // at once than one address may have gives that address the room.
  Server& StartNode(int clientsFromOneAddress = ServerLimits{}.maxClientsPerAddress) {
    ServerOptions o;
    o.host = "127.0.0.1";
    o.port = 0;
    o.directory = directory;
    o.limits.listIntervalMs = 200;
    o.limits.maxClientsPerAddress = clientsFromOneAddress;
    o.limits.maxHandshakesPerAddress = std::max(o.limits.maxHandshakesPerAddress, clientsFromOneAddress);
    nodes.push_back(std::make_unique<Server>());
    EXPECT_TRUE(nodes.back()->Start(o));
    return *nodes.back();
  }
  // A node in a process of its own, to be killed; its port.
  int StartProcessNode() {
    processNode = std::make_unique<ProgramRun>(
        NETRELAY_SERVER,
        std::vector<std::string>{"--host", "127.0.0.1", "--port", "0", "--workers", "1", "--directory", directory,
                                 "--stats-seconds", "0", "--list-interval-ms", "200"},
        dir / "node.log");
    EXPECT_TRUE(processNode->WaitForOutput("listening on", 20)) << processNode->Output();
    std::smatch m;
    std::string out = processNode->Output();
    std::regex port("listening on 127\\.0\\.0\\.1:([0-9]+)");
    return std::regex_search(out, m, port) ? std::stoi(m[1]) : 0;
  }
  // The nodes here answer in their own time: each frame steps them and waits a millisecond.
  bool Await(const std::function<bool()>& condition, int maxFrames = 8000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      for (auto& n : nodes) n->Service(0);
      for (auto& r : raws) r->Service();
      usleep(1000);
      world->Step(1.f / 60);
    }
    return condition();
  }
  // Waits on real time, for the directory's own timers.
  bool AwaitSeconds(const std::function<bool()>& condition, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (Await(condition, 1)) return true;
    }
    return condition();
  }
  TestClient At(int port, const std::string& nickname) {
    TestClient c = NewClient(nickname, false);
    c->settings.port = port;
    c->ConnectUsingSettings();
    EXPECT_TRUE(Await([&] { return c->IsConnected(); })) << nickname;
    return c;
  }
  static bool Lists(const TestClient& c, const std::string& room) {
    for (auto& info : c->RoomList())
      if (info.name == room) return true;
    return false;
  }

  // A client at the node makes a room (true), or is refused.
  bool CreatesAt(Server& node, const std::string& room) {
    TestClient c = At(node.port(), "Maker " + room);
    if (!c->CreateRoom(room, DefaultRoom())) return false;
    Await([&] { return c->InRoom() || !c->IsJoining(); });
    return c->InRoom();
  }
  // A client at the node joins the room, wherever it is (true), or is refused.
  bool JoinsAt(Server& node, const std::string& room) {
    TestClient c = At(node.port(), "Guest of " + room);
    if (!c->JoinRoom(room)) return false;
    Await([&] { return c->InRoom() || !c->IsJoining(); });
    return c->InRoom();
  }

  fs::path dir;
  int redisPort = 0;
  std::string directory;
  std::unique_ptr<ProgramRun> redis;
  std::unique_ptr<ProgramRun> processNode;
  std::vector<std::unique_ptr<Server>> nodes;
};

TEST_F(ClusterTest, ClientsOfDifferentNodesMeetAndTheListingFollowsTheNodes) {
  StartRedis();
  Server& a = StartNode();
  Server& b = StartNode();
  int c = StartProcessNode();
  ASSERT_GT(c, 0);

  // Made at A, joined through B: the client library follows the redirect to A.
  TestClient host = At(a.port(), "Host");
  ASSERT_TRUE(host->JoinLobby("openworld_0"));
  ASSERT_TRUE(Await([&] { return host->InLobby(); }));
  ASSERT_TRUE(host->CreateRoom("meet", DefaultRoom()));
  ASSERT_TRUE(Await([&] { return host->InRoom(); }));
  TestClient guest = At(b.port(), "Guest");
  ASSERT_TRUE(guest->JoinRoom("meet"));
  ASSERT_TRUE(Await([&] { return guest->InRoom() && host->CurrentRoom()->PlayerCount() == 2; }));
  EXPECT_EQ(a.RoomNames(), std::vector<std::string>{"meet"});
  EXPECT_TRUE(b.RoomNames().empty());

  // The name is the cluster's: no other node makes a second "meet".
  TestClient copycat = At(c, "Copycat");
  ASSERT_TRUE(copycat->CreateRoom("meet", DefaultRoom()));
  ASSERT_TRUE(Await([&] { return copycat.notices->Has("CreateRoomFailed " + std::to_string(ErrorCode::RoomNameTaken)); }));

  // A room on the node that is about to die, in the same lobby.
  TestClient doomed = At(c, "Doomed");
  ASSERT_TRUE(doomed->JoinLobby("openworld_0"));
  ASSERT_TRUE(Await([&] { return doomed->InLobby(); }));
  ASSERT_TRUE(doomed->CreateRoom("onc", DefaultRoom()));
  ASSERT_TRUE(Await([&] { return doomed->InRoom(); }));

  // One lobby across the three nodes: its room list and its statistics.
  TestClient watcher = At(b.port(), "Watcher");
  ASSERT_TRUE(watcher->JoinLobby("openworld_0"));
  ASSERT_TRUE(Await([&] { return Lists(watcher, "meet") && Lists(watcher, "onc"); }));
  auto players = [&](Server& node) {
    for (auto& s : node.LobbyStats())
      if (s.name == "openworld_0") return s.playerCount;
    return -1;
  };
  EXPECT_TRUE(Await([&] { return players(b) == 4; })) << players(b);  // two in "meet", one in "onc", the watcher

  // A node that dies leaves the directory, and its rooms the listing.
  processNode->Kill();
  EXPECT_TRUE(Await([&] { return !Lists(watcher, "onc"); }, 12000));
  EXPECT_TRUE(Lists(watcher, "meet"));
  EXPECT_TRUE(Await([&] { return players(b) == 3; })) << players(b);
  processNode.reset();
}

TEST_F(ClusterTest, ARejoinTakesOverOnTheNodeOfTheRoom) {
  StartRedis();
  Server& a = StartNode();
  Server& b = StartNode();
  TestClient host = At(a.port(), "Host");
  ASSERT_TRUE(host->CreateRoom("far", DefaultRoom()));
  ASSERT_TRUE(Await([&] { return host->InRoom(); }));
  TestClient guest = At(b.port(), "Guest");  // sent on to A
  ASSERT_TRUE(guest->JoinRoom("far"));
  ASSERT_TRUE(Await([&] { return guest->InRoom(); }));
  ExpectSilentLossTakenOver(a, host, guest, [&](const std::function<bool()>& done) { return Await(done); });
}

// Two players who enter the open world at two nodes one right after the
// other meet in one room, as they would at one node: the second one's random
// join finds the room the first made before any heartbeat brought it.
TEST_F(ClusterTest, PlayersWhoEnterTogetherAtTwoNodesMeet) {
  StartRedis();
  Server& a = StartNode();
  Server& b = StartNode();
  auto enter = [&](Server& node, const std::string& nickname) {
    TestClient c = At(node.port(), nickname);
    EXPECT_TRUE(c->JoinLobby("openworld_0"));
    EXPECT_TRUE(Await([&] { return c->InLobby(); }));
    EXPECT_TRUE(c->JoinRandomRoom({}, 0, MatchingMode::Random));
    EXPECT_TRUE(Await([&] { return c->InRoom() || c.notices->Has("JoinRandomFailed " + std::to_string(ErrorCode::NoMatchFound)); }));
    if (!c->InRoom()) {
      EXPECT_TRUE(c->CreateRoom("", DefaultRoom()));  // as the game's launcher does
      EXPECT_TRUE(Await([&] { return c->InRoom(); }));
    }
    return c;
  };
  TestClient first = enter(a, "First");
  TestClient second = enter(b, "Second");
  ASSERT_TRUE(second->InRoom());
  EXPECT_EQ(second->CurrentRoom()->name, first->CurrentRoom()->name);
  EXPECT_TRUE(Await([&] { return first->CurrentRoom()->PlayerCount() == 2; }));
}

// Many rooms made at once, all asked for at one node (the address players
// know) and spread over three: each is placed once, on one view of the nodes'
// free places, so none is sent on more often than the game's client follows.
TEST_F(ClusterTest, ThreeHundredCreatesInASecondThroughThreeNodesAllSucceed) {
  StartRedis();
  const int players = 300;
  std::vector<Server*> at = {&StartNode(players), &StartNode(players), &StartNode(players)};
  AwaitSeconds([] { return false; }, 1.2);  // each has had a heartbeat
  std::vector<TestClient> makers;
  for (int i = 0; i < players; ++i) {
    makers.push_back(NewClient("M" + std::to_string(i), false));
    makers.back()->settings.port = at[0]->port();
    makers.back()->ConnectUsingSettings();
  }
  ASSERT_TRUE(Await([&] {
    return std::all_of(makers.begin(), makers.end(), [](auto& m) { return m->IsConnected(); });
  }));
  // Ten every 33 ms: 300 in a second.
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < players; ++i) {
    ASSERT_TRUE(makers[static_cast<size_t>(i)]->CreateRoom("c" + std::to_string(i), DefaultRoom()));
    if (i % 10 == 9) AwaitSeconds([] { return false; }, 0.033);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500)) << "the creates took longer";
  ASSERT_TRUE(Await([&] {
    return std::all_of(makers.begin(), makers.end(), [](auto& m) { return m->InRoom() || !m->IsJoining(); });
  }));
  int failed = 0;
  for (auto& m : makers) failed += m->InRoom() ? 0 : 1;
  EXPECT_EQ(failed, 0) << "creates that failed";
  size_t rooms = 0;
  for (Server* node : at) {
    rooms += node->RoomNames().size();
    EXPECT_GT(node->RoomNames().size(), 0u) << "a node without rooms";
  }
  EXPECT_EQ(rooms, static_cast<size_t>(players));
  EXPECT_LE(log->Count("; going there"), players) << "creates sent on more than once";
}

// The directory's Redis frozen past the nodes' time to live, and then
// restarted with nothing of what it held: the nodes go on with what they know
// meanwhile (and their players are answered all the while), and once it
// answers again they register again, publish their rooms and names anew, and
// creates and joins across the nodes work within 5 s.
TEST_F(ClusterTest, NodesGoOnThroughTheDirectorysOutagesAndRegisterAgain) {
  StartRedis();
  Server& a = StartNode();
  Server& b = StartNode();
  TestClient host = At(a.port(), "Host");
  ASSERT_TRUE(host->CreateRoom("before", DefaultRoom()));
  ASSERT_TRUE(Await([&] { return host->InRoom(); }));
  TestClient watcher = At(b.port(), "Watcher");
  ASSERT_TRUE(watcher->JoinLobby(""));
  ASSERT_TRUE(Await([&] { return Lists(watcher, "before"); }));  // B's heartbeat has brought it

  // Players of both nodes keep asking for their round trip: none waits on the directory.
  struct Probe {
    RawPeer* peer;
    size_t seen = 0;
    std::vector<double> roundTripsMs;
  };
  std::vector<Probe> probes;
  for (Server* node : {&a, &b}) {
    raws.push_back(std::make_unique<RawPeer>());
    RawPeer& r = *raws.back();
    r.Connect(node->port());
    ASSERT_TRUE(Await([&] { return r.connected; }));
    r.Send(HelloMessage("1", "Probe", "", false).Finish());
    probes.push_back(Probe{&r, 0, {}});
  }
  auto epoch = std::chrono::steady_clock::now();
  auto nowMs = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - epoch).count(); };
  auto ping = [&] {
    for (Probe& p : probes) {
      for (; p.seen < p.peer->received.size(); ++p.seen) {
        const auto& m = p.peer->received[p.seen];
        ParsedMessage msg;
        std::string error;
        uint32_t sent;
        if (ParseHeader(m.data(), m.size(), msg, error) && msg.type == static_cast<uint8_t>(Msg::Pong) &&
            Reader(msg.body, msg.bodySize).U32(sent)) {
          p.roundTripsMs.push_back(nowMs() - sent);
        }
      }
      MessageWriter m(Msg::Ping);
      m.U32(static_cast<uint32_t>(nowMs()));
      p.peer->Send(m.Finish());
    }
    return false;
  };
  auto pingFor = [&](double seconds) { AwaitSeconds(ping, seconds); };

  // ---- frozen, past the nodes' time to live
  redis->Freeze();
  {
    // A create asks the directory: it is refused as such, and the node answers its players meanwhile.
    TestClient maker = At(b.port(), "Frozen maker");
    size_t pongsBefore = probes[1].roundTripsMs.size();
    ASSERT_TRUE(maker->CreateRoom("during", DefaultRoom()));
    ASSERT_TRUE(AwaitSeconds([&] { ping(); return !maker->IsJoining(); }, 10));
    EXPECT_TRUE(maker.notices->Has("CreateRoomFailed " + std::to_string(ErrorCode::DirectoryUnavailable)));
    EXPECT_GT(probes[1].roundTripsMs.size(), pongsBefore + 10) << "the node waited on the directory";
  }
  EXPECT_TRUE(JoinsAt(b, "before")) << "a room the node knows of is reached without the directory";
  pingFor(4);
  redis->Resume();
  EXPECT_TRUE(AwaitSeconds([&] { ping(); return CreatesAt(b, "after-freeze"); }, 5));
  EXPECT_TRUE(AwaitSeconds([&] { ping(); return JoinsAt(a, "after-freeze") && JoinsAt(b, "before"); }, 5));

  // ---- restarted, empty
  redis->Kill();
  pingFor(1);
  StartRedis(true);
  EXPECT_TRUE(AwaitSeconds([&] { ping(); return CreatesAt(a, "after-restart"); }, 5));
  EXPECT_TRUE(AwaitSeconds([&] { ping(); return JoinsAt(b, "before") && JoinsAt(b, "after-restart"); }, 5));
  EXPECT_TRUE(AwaitSeconds([&] { ping(); return Lists(watcher, "after-restart"); }, 5)) << "B's list lacks A's rooms";
  // A name is still the cluster's: nobody makes a second "before".
  EXPECT_FALSE(CreatesAt(b, "before"));
  EXPECT_EQ(log->Count("answers again"), 4) << "each node, after the freeze and after the restart";
  for (const auto& e : log->Entries()) {
    if (e.text.find("directory") != std::string::npos) std::printf("%s\n", e.text.c_str());
  }

  for (size_t i = 0; i < probes.size(); ++i) {
    auto& rtt = probes[i].roundTripsMs;
    ASSERT_FALSE(rtt.empty());
    std::sort(rtt.begin(), rtt.end());
    double p99 = rtt[std::min(rtt.size() - 1, rtt.size() * 99 / 100)];
    RecordProperty("node" + std::to_string(i) + "_p99_ms", std::to_string(p99));
    std::printf("node %zu: %zu round trips through the outages, p99 %.1f ms, longest %.1f ms\n", i, rtt.size(), p99,
                rtt.back());
  }
}

TEST_F(ClusterTest, AnUnreachableDirectoryStopsTheNodeAtStartUp) {
  ServerOptions o;
  o.host = "127.0.0.1";
  o.port = 0;
  o.directory = "127.0.0.1:" + std::to_string(FreeTcpPort());
  Server node;
  EXPECT_FALSE(node.Start(o));
  EXPECT_FALSE(node.running());
  o.directory = "127.0.0.1:not-a-port";
  EXPECT_FALSE(node.Start(o));
}

}  // namespace
}  // namespace nrtest
