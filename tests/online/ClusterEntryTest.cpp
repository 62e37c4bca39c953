// Two game processes (headless, paced to real time) that enter the open world
// 0.3 s apart, each at another node of a relay cluster (two netrelay-server
// processes on one Redis directory of the test's own): they meet in one room,
// as two players who enter together at one server do, run after run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/RedisRun.h"

#if defined(GAME_EXECUTABLE) && defined(NETRELAY_SERVER)

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRuns = 3;  // the games are several times slower under a sanitizer
#else
constexpr int kRuns = 10;
#endif

// The menu's open-world button, tapped once the test says go.
std::string EnterOnSignal(const fs::path& go) {
  return "wait-scene Main 30\n"
         "wait-connected 30\n"
         "wait-tappable MenuCanvas/Pages/MainPage/Online/OpenWorldButton 30\n"
         "echo ready to enter\n"
         "wait-file " + go.string() + " 120\n"
         "tap MenuCanvas/Pages/MainPage/Online/OpenWorldButton\n"
         "wait-scene OnlineRoom 30\n"
         "wait-room-settled 30\n"
         "wait-players 2 10\n"
         "dump-room\n"
         "wait 1\n"
         "tap RoomHUD/LeaveButton\n"
         "wait-scene Main 20\n"
         "quit\n";
}

class ClusterEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("cluster-entry-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    int redisPort = testing_support::FreeTcpPort();
    redis = testing_support::StartRedis(redisPort, dir, dir / "redis.txt");
    ASSERT_TRUE(redis) << "redis-server did not start";
    for (int i = 0; i < 2; ++i) {
      nodes.push_back(std::make_unique<ProgramRun>(
          NETRELAY_SERVER,
          std::vector<std::string>{"--host", "127.0.0.1", "--port", "0", "--workers", "2", "--directory",
                                   "127.0.0.1:" + std::to_string(redisPort), "--stats-seconds", "0"},
          dir / ("node" + std::to_string(i) + ".txt")));
      ASSERT_TRUE(nodes.back()->WaitForOutput("listening on", 20)) << nodes.back()->Output();
      std::smatch m;
      std::string out = nodes.back()->Output();
      ASSERT_TRUE(std::regex_search(out, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)")));
      ports.push_back(std::stoi(m[1]));
    }
  }
  void TearDown() override {
    for (auto& n : nodes) n->Stop();
    if (redis) redis->Stop();
    if (!HasFailure()) fs::remove_all(dir);
  }

  // A game at a node, with a data folder of its own, that plays the script.
  std::unique_ptr<ProgramRun> StartGame(const std::string& name, int port, const std::string& script) {
    fs::path data = dir / name;
    fs::create_directories(data);
    std::ofstream(data / "settings.json") << nlohmann::json{{"netrelay.host", "127.0.0.1"}, {"netrelay.port", port}};
    std::ofstream(dir / (name + ".script")) << script;
    return std::make_unique<ProgramRun>(
        GAME_EXECUTABLE,
        std::vector<std::string>{"--headless", "--realtime", "--data-dir", data.string(), "--script",
                                 (dir / (name + ".script")).string()},
        dir / (name + ".txt"));
  }

  // Every room the nodes made is closed again (a run that failed may leave
  // players the server still holds for a while): the next run starts afresh.
  bool NoRoomLeft(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int open = 0;
      for (auto& n : nodes) {
        std::string out = n->Output();
        for (size_t at = 0; (at = out.find("' created in lobby", at)) != std::string::npos; ++at) ++open;
        for (size_t at = 0; (at = out.find("' closed", at)) != std::string::npos; ++at) --open;
      }
      if (open == 0) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // The room of a run's last dump-room line ("" when it has none).
  static std::string RoomOf(const ProgramRun& game) {
    std::string room;
    std::istringstream lines(game.Output());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("{\"avatars\"", 0) != 0) continue;
      auto dump = nlohmann::json::parse(line, nullptr, false);
      if (dump.is_object() && dump["room"].is_string()) room = dump["room"];
    }
    return room;
  }

  fs::path dir;
  std::unique_ptr<ProgramRun> redis;
  std::vector<std::unique_ptr<ProgramRun>> nodes;
  std::vector<int> ports;
};

TEST_F(ClusterEntry, PlayersEnteringAFewTenthsApartAtTwoNodesMeet) {
  int met = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::string tag = std::to_string(run);
    auto a = StartGame("a" + tag, ports[0], EnterOnSignal(dir / ("go-a" + tag)));
    auto b = StartGame("b" + tag, ports[1], EnterOnSignal(dir / ("go-b" + tag)));
    ASSERT_TRUE(a->WaitForOutput("ready to enter", 60)) << a->Output();
    ASSERT_TRUE(b->WaitForOutput("ready to enter", 60)) << b->Output();
    // The two taps, 0.3 s apart: the gap between the players is what is tried here.
    std::ofstream(dir / ("go-a" + tag)) << "go";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(dir / ("go-b" + tag)) << "go";
    a->Wait(60);
    b->Wait(60);
    std::string roomA = RoomOf(*a), roomB = RoomOf(*b);
    bool together = !roomA.empty() && roomA == roomB;
    if (together) ++met;
    ASSERT_TRUE(NoRoomLeft(40)) << "the rooms of run " << run << " are still there";
    EXPECT_TRUE(together) << "run " << run << ": rooms '" << roomA << "' and '" << roomB << "'\n"
                          << a->Output().substr(0, 4000);
  }
  RecordProperty("met", std::to_string(met) + " of " + std::to_string(kRuns));
  std::printf("players entering 0.3 s apart at two nodes met in %d of %d runs\n", met, kRuns);
}

}  // namespace

#endif
