// Separate game processes (headless, paced to real time) against one relay
// server process, each with its own data folder, driven by scripts the way a
// player goes: the menu's open-world button, the room, the leave button.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/RunGame.h"

#if defined(GAME_EXECUTABLE) && defined(NETRELAY_SERVER)

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;

// Into the open world from the menu, as a player taps it.
const char* kEnterOpenWorld = R"(wait-scene Main 20
wait-connected 20
wait-tappable MenuCanvas/Pages/MainPage/Online/OpenWorldButton 20
tap MenuCanvas/Pages/MainPage/Online/OpenWorldButton
wait-scene OnlineRoom 30
wait-room-settled 30
)";

class SeparateGames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("separate-games-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    server = std::make_unique<ProgramRun>(
        NETRELAY_SERVER, std::vector<std::string>{"--host", "127.0.0.1", "--port", "0", "--stats-seconds", "0"},
        dir / "server.txt");
    const std::string listening = "listening on 127.0.0.1:";
    ASSERT_TRUE(server->WaitForOutput(listening, 10)) << server->Output();
    std::string out = server->Output();
    port = std::stoi(out.substr(out.find(listening) + listening.size()));
  }
  void TearDown() override {
    games.clear();
    if (server) server->Stop();
    if (!HasFailure()) fs::remove_all(dir);
  }

  // A game with a data folder of its own that plays the script.
  ProgramRun& StartGame(const std::string& name, const std::string& script) {
    fs::path data = dir / name;
    fs::create_directories(data);
    std::ofstream(data / "settings.json") << nlohmann::json{{"netrelay.host", "127.0.0.1"}, {"netrelay.port", port}};
    std::ofstream(dir / (name + ".script")) << script;
    games.push_back(std::make_unique<ProgramRun>(
        GAME_EXECUTABLE,
        std::vector<std::string>{"--headless", "--realtime", "--data-dir", data.string(), "--script",
                                 (dir / (name + ".script")).string()},
        dir / (name + ".txt")));
    return *games.back();
  }

  // The last dump-room line of a run.
  static nlohmann::json LastRoomDump(const ProgramRun& game) {
    nlohmann::json last;
    std::istringstream lines(game.Output());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("{\"avatars\"", 0) == 0) last = nlohmann::json::parse(line, nullptr, false);
    }
    return last;
  }

  fs::path dir;
  std::unique_ptr<ProgramRun> server;
  int port = 0;
  std::vector<std::unique_ptr<ProgramRun>> games;
};

// A makes the room, B joins, A leaves for good: B, the new master, removes A's
// avatar everywhere, and C, who comes later, meets B's avatar and no ghost.
TEST_F(SeparateGames, TheDepartingMastersAvatarGoesForEverybody) {
  ProgramRun& a = StartGame("a", std::string(kEnterOpenWorld) + R"(wait-players 2 30
wait-avatars 2 30
dump-room
tap RoomHUD/LeaveButton
wait-scene Main 20
quit
)");
  ASSERT_TRUE(a.WaitForOutput("Joined Room!", 30)) << a.Output();
  ProgramRun& b = StartGame("b", std::string(kEnterOpenWorld) + R"(wait-avatars 2 30
wait-players 1 30
wait-avatars 1 20
echo the first master is gone
dump-room
wait-players 2 60
wait-players 1 60
quit
)");
  ASSERT_EQ(a.Wait(60), 0) << a.Output();
  ASSERT_TRUE(b.WaitForOutput("the first master is gone", 30)) << b.Output();

  ProgramRun& c = StartGame("c", std::string(kEnterOpenWorld) + "dump-room\nquit\n");
  ASSERT_EQ(c.Wait(60), 0) << c.Output();
  ASSERT_EQ(b.Wait(30), 0) << b.Output();

  nlohmann::json roomOfA = LastRoomDump(a), roomOfB = LastRoomDump(b), roomOfC = LastRoomDump(c);
  ASSERT_TRUE(roomOfA.is_object() && roomOfB.is_object() && roomOfC.is_object());
  int actorA = roomOfA["self"], actorB = roomOfB["self"];
  EXPECT_EQ(roomOfA["room"], roomOfC["room"]) << "all three met in one room";
  EXPECT_EQ(roomOfB["master"], actorB);

  int remote = 0;
  for (const auto& avatar : roomOfC["avatars"]) {
    EXPECT_NE(avatar["creator"], actorA) << "a ghost of the first master";
    if (!avatar["mine"].get<bool>()) {
      ++remote;
      EXPECT_EQ(avatar["creator"], actorB);
    }
  }
  EXPECT_EQ(remote, 1) << roomOfC.dump();
  for (const auto& creation : roomOfC["creations"]) {
    EXPECT_NE(creation["creator"], actorA) << "the room's cache still holds the first master's avatar";
  }
}

// Two players who enter one after the other start apart: the second one's
// avatar is not inside the first one's, so neither sees the other's name tag
// over its own character.
TEST_F(SeparateGames, TwoPlayersStartApart) {
  ProgramRun& a = StartGame("a", std::string(kEnterOpenWorld) + "wait-avatars 2 30\ndump-room\nwait-players 1 30\nquit\n");
  ASSERT_TRUE(a.WaitForOutput("Joined Room!", 30)) << a.Output();
  ProgramRun& b = StartGame("b", std::string(kEnterOpenWorld) + "wait-avatars 2 30\ndump-room\nquit\n");
  ASSERT_EQ(b.Wait(60), 0) << b.Output();
  ASSERT_EQ(a.Wait(30), 0) << a.Output();
  for (const ProgramRun* game : {&a, &b}) {
    nlohmann::json room = LastRoomDump(*game);
    ASSERT_TRUE(room.is_object()) << game->Output();
    ASSERT_EQ(room["avatars"].size(), 2u) << room.dump();
    auto p = room["avatars"][0]["position"], q = room["avatars"][1]["position"];
    float dx = p[0].get<float>() - q[0].get<float>(), dz = p[2].get<float>() - q[2].get<float>();
    EXPECT_GE(std::sqrt(dx * dx + dz * dz), 2.f) << room.dump();
  }
}

}  // namespace

#endif
