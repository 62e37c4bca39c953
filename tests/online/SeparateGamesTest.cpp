// Separate game processes (headless, paced to real time) against one relay
// server process, each with its own data folder, driven by scripts the way a
// player goes: the menu's open-world button, the room, the leave button, the
// portals, the start-game button, quitting the app, a phone that freezes; and
// the server itself frozen for a while.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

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

// Stays where it is until the test ends the game.
const char* kStay = "wait 3600\n";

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
    for (auto& game : games) game->Stop();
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

  // The dump-room lines of a run, in order.
  static std::vector<nlohmann::json> RoomDumps(const ProgramRun& game) {
    std::vector<nlohmann::json> dumps;
    std::istringstream lines(game.Output());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("{\"avatars\"", 0) == 0) dumps.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    return dumps;
  }
  static nlohmann::json LastRoomDump(const ProgramRun& game) {
    auto dumps = RoomDumps(game);
    return dumps.empty() ? nlohmann::json() : dumps.back();
  }

  // The room as a client sees it holds exactly the players present: every
  // active player has one avatar, there is no inactive one, and nobody else
  // has an avatar or a creation in the room's cache.
  static void ExpectExactlyThePlayersPresent(const nlohmann::json& room) {
    ASSERT_TRUE(room.is_object()) << "no dump of the room";
    std::set<int> present;
    for (const auto& player : room["players"]) {
      EXPECT_FALSE(player["inactive"].get<bool>()) << "an inactive player: " << room.dump();
      present.insert(player["actor"].get<int>());
    }
    std::map<int, int> avatarsOf;
    for (const auto& avatar : room["avatars"]) ++avatarsOf[avatar["creator"].get<int>()];
    for (int actor : present) EXPECT_EQ(avatarsOf[actor], 1) << "avatars of player " << actor << ": " << room.dump();
    for (auto [actor, n] : avatarsOf) EXPECT_TRUE(present.count(actor)) << "a ghost of player " << actor;
    for (const auto& creation : room["creations"])
      EXPECT_TRUE(present.count(creation["creator"].get<int>())) << "the room's cache keeps " << creation.dump();
  }
  static std::set<int> Views(const nlohmann::json& room) {
    std::set<int> views;
    for (const auto& avatar : room["avatars"]) views.insert(avatar["view"].get<int>());
    return views;
  }
  // Nothing of a player is left in the room: no entry, no avatar, no creation.
  static void ExpectNoTraceOf(int actor, const nlohmann::json& room) {
    ASSERT_TRUE(room.is_object()) << "no dump of the room";
    for (const char* part : {"players", "creations"})
      for (const auto& entry : room[part])
        EXPECT_NE(entry[std::string(part) == "players" ? "actor" : "creator"], actor) << room.dump();
    for (const auto& avatar : room["avatars"]) EXPECT_NE(avatar["creator"], actor) << room.dump();
  }

  fs::path dir;
  std::unique_ptr<ProgramRun> server;
  int port = 0;
  std::vector<std::unique_ptr<ProgramRun>> games;
};

// How the first master of a room goes: its script once the second player's
// avatar is there (none: it is frozen, then killed).
struct Road {
  const char* name;
  const char* departure;
};
void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

const Road kRoads[] = {
    {"Leave", "tap RoomHUD/LeaveButton\nwait-scene Main 20\n"},
    // The portals open 4 s after entry; the hop goes to the world room "0".
    {"PortalHop", "wait 4.5\nmove-avatar-to Hub/Portals/PortalNorth\nwait-next-room 40\n"},
    {"StartGame", "tap RoomHUD/StartGameButton\nwait-next-room 40\n"},
    {"Quit", "echo >> departed\nquit\n"},
    {"FrozenThenKilled", nullptr},
};

class DepartingMaster : public SeparateGames, public ::testing::WithParamInterface<Road> {};

// A makes the room (player 1), B joins, A goes: B, the new master, clears A
// out everywhere, and C, who comes later, sees exactly the players present in
// the room it lands in.
TEST_P(DepartingMaster, LeavesNoGhostAndALateJoinerSeesExactlyThePlayersPresent) {
  const Road& road = GetParam();
  bool frozen = road.departure == nullptr;
  const fs::path go = dir / "go";
  ProgramRun& a = StartGame("a", std::string(kEnterOpenWorld) + "wait-file " + go.string() + " 90\n" +
                                     (frozen ? "" : road.departure) + "echo >> departed\n" + kStay);
  ASSERT_TRUE(a.WaitForOutput("Joined Room!", 30)) << a.Output();
  ProgramRun& b = StartGame("b", std::string(kEnterOpenWorld) + R"(wait-players 2 60
wait-avatars 2 60
echo >> ready
wait-player-gone 1 90
echo >> the first master is gone
dump-room
)" + kStay);
  ASSERT_TRUE(b.WaitForOutput(">> ready", 60)) << b.Output();
  std::ofstream(go).put('\n');  // A goes now
  if (frozen) {
    a.Freeze();
  } else {
    ASSERT_TRUE(a.WaitForOutput(">> departed", 60)) << a.Output();
  }
  ASSERT_TRUE(b.WaitForOutput(">> the first master is gone", 90)) << b.Output();
  if (frozen) a.Kill();

  ProgramRun& c = StartGame("c", std::string(kEnterOpenWorld) + "dump-room\nquit\n");
  ASSERT_EQ(c.Wait(60), 0) << c.Output();
  nlohmann::json roomOfB = LastRoomDump(b), roomOfC = LastRoomDump(c);
  ASSERT_TRUE(roomOfB.is_object() && roomOfC.is_object()) << b.Output() << c.Output();
  EXPECT_EQ(roomOfB["master"], roomOfB["self"]);
  ExpectNoTraceOf(1, roomOfB);
  ExpectExactlyThePlayersPresent(roomOfC);
  if (roomOfC["room"] == roomOfB["room"]) ExpectNoTraceOf(1, roomOfC);
}

INSTANTIATE_TEST_SUITE_P(Roads, DepartingMaster, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

// The server stops answering for a while (frozen) with three players in a
// room, within the room's 10 s time to live. A game that notices the loss
// comes back as the same player with the same avatars around it; nobody is
// sent to the menu. Past 10 s every game has noticed (its connection's
// time-out); at 7 s some may ride it out.
struct Outage {
  int seconds;
  bool everyGameNotices;
};
void PrintTo(const Outage& o, std::ostream* os) { *os << o.seconds << " s"; }

class ServerOutage : public SeparateGames, public ::testing::WithParamInterface<Outage> {};

TEST_P(ServerOutage, EveryPlayerComesBackToTheRoom) {
  const fs::path resumed = dir / "resumed";
  const std::string script = std::string(kEnterOpenWorld) + R"(wait-players 3 60
wait-avatars 3 60
dump-room
echo >> ready
wait-file )" + resumed.string() + R"( 90
wait-room-settled 60
wait-players 3 30
wait-avatars 3 30
expect-scene OnlineRoom
dump-room
echo >> back
)" + kStay;
  ProgramRun& a = StartGame("a", script);
  ASSERT_TRUE(a.WaitForOutput("Joined Room!", 30)) << a.Output();
  std::vector<ProgramRun*> players = {&a, &StartGame("b", script), &StartGame("c", script)};
  for (ProgramRun* p : players) ASSERT_TRUE(p->WaitForOutput(">> ready", 90)) << p->Output();

  server->Freeze();
  std::this_thread::sleep_for(std::chrono::seconds(GetParam().seconds));  // the outage itself
  server->Resume();
  std::ofstream(resumed).put('\n');

  int noticed = 0;
  for (ProgramRun* p : players) {
    ASSERT_TRUE(p->WaitForOutput(">> back", 60)) << p->Output();
    std::string out = p->Output();
    noticed += out.find("NetRelay: disconnected (ConnectionLost)", out.find(">> ready")) != std::string::npos;
    std::vector<nlohmann::json> dumps = RoomDumps(*p);
    ASSERT_EQ(dumps.size(), 2u) << out;
    EXPECT_EQ(dumps[1]["room"], dumps[0]["room"]);
    EXPECT_EQ(dumps[1]["self"], dumps[0]["self"]) << "the same player";
    EXPECT_EQ(Views(dumps[1]), Views(dumps[0])) << "the same avatars";
    ExpectExactlyThePlayersPresent(dumps[1]);
  }
  if (GetParam().everyGameNotices) EXPECT_EQ(noticed, 3);
}

INSTANTIATE_TEST_SUITE_P(Seconds, ServerOutage, ::testing::Values(Outage{7, false}, Outage{12, true}),
                         [](const auto& info) { return std::to_string(info.param.seconds) + "s"; });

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
