// Relay nodes in a cluster on one Redis directory: clients that come in at
// different nodes meet in one room, room names stay unique across the nodes,
// lobbies and their statistics span them, a killed node's rooms leave the
// listing, and an unreachable directory stops a node at start-up.
// The test starts its own redis-server on a free loopback port, and the node it
// kills is a netrelay-server process.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "tests/netrelay/NetFixture.h"
#include "tests/support/RunGame.h"

namespace nrtest {
namespace {

using namespace netrelay;
using testing_support::ProgramRun;
namespace fs = std::filesystem;

// A TCP port nothing listens on at the moment.
int FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// A program on the PATH, by its full path.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return name;
}

class ClusterTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    dir = fs::temp_directory_path() / ("netrelay-cluster-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void StartRedis() {
    int port = FreeTcpPort();
    ASSERT_GT(port, 0);
    directory = "127.0.0.1:" + std::to_string(port);
    redis = std::make_unique<ProgramRun>(
        FindProgram("redis-server"),
        std::vector<std::string>{"--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "",
                                 "--appendonly", "no", "--dir", dir.string()},
        dir / "redis.log");
    ASSERT_TRUE(redis->WaitForOutput("Ready to accept connections", 20)) << redis->Output();
  }
  void TearDown() override {
    clients.clear();
    nodes.clear();
    if (processNode) processNode->Stop();
    if (redis) redis->Stop();
    NetTest::TearDown();
    fs::remove_all(dir);
  }
  Server& StartNode() {
    ServerOptions o;
    o.host = "127.0.0.1";
    o.port = 0;
    o.directory = directory;
    o.limits.listIntervalMs = 200;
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
      usleep(1000);
      world->Step(1.f / 60);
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

  fs::path dir;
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
