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

#include "tests/engine_render/VirtualDisplay.h"
#include "tests/support/RunGame.h"
#include "tests/support/SoundRecording.h"

#if defined(GAME_EXECUTABLE) && defined(NETRELAY_SERVER)

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;
using testing_support::SoundRecording;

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
    server = testing_support::StartRelayServer(NETRELAY_SERVER, dir / "server.txt", port);
    ASSERT_NE(port, 0) << server->Output();
  }
  void TearDown() override {
    for (auto& game : games) game->Stop();
    games.clear();
    if (server) server->Stop();
    if (!HasFailure()) fs::remove_all(dir);
  }

  // A game with a data folder of its own that plays the script.
  ProgramRun& StartGame(const std::string& name, const std::string& script) {
    return Launch(name, script, {"--headless", "--realtime"}, {});
  }
  // The same in a window (on the test's display), with SDL's disk driver for
  // its sound devices: what it plays goes to NAME.raw, and its microphone, if
  // any, reads microphoneFile.
  ProgramRun& StartGameWithSound(const std::string& name, const std::string& script,
                                 const fs::path& microphoneFile = {}) {
    std::vector<std::string> env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir / (name + ".raw")).string()};
    if (!microphoneFile.empty()) env.push_back("SDL_DISKAUDIOFILEIN=" + microphoneFile.string());
    return Launch(name, script, {}, env);
  }
  ProgramRun& Launch(const std::string& name, const std::string& script, std::vector<std::string> args,
                     const std::vector<std::string>& env) {
    fs::path data = dir / name;
    fs::create_directories(data);
    std::ofstream(data / "settings.json") << nlohmann::json{{"netrelay.host", "127.0.0.1"}, {"netrelay.port", port}};
    std::ofstream(dir / (name + ".script")) << script;
    args.insert(args.end(), {"--data-dir", data.string(), "--script", (dir / (name + ".script")).string()});
    games.push_back(std::make_unique<ProgramRun>(GAME_EXECUTABLE, args, dir / (name + ".txt"), env));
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
    for (const auto& entry : avatarsOf) EXPECT_TRUE(present.count(entry.first)) << "a ghost of player " << entry.first;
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
    for (const auto& player : room["players"]) EXPECT_NE(player["actor"], actor) << room.dump();
    for (const auto& avatar : room["avatars"]) EXPECT_NE(avatar["creator"], actor) << room.dump();
    for (const auto& creation : room["creations"]) EXPECT_NE(creation["creator"], actor) << room.dump();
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
// sent to the menu. A connection's time-out is 5 to 10 s from its first
// unanswered message, so at 7 s some games may ride the outage out, and past
// 10 s most notice it; on a loaded machine one may still be answered in
// time, so the longer outage asks only that the loss was met at all.
struct Outage {
  int seconds;
  int leastNoticing;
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
  EXPECT_GE(noticed, GetParam().leastNoticing) << "a game lost the connection and came back";
}

INSTANTIATE_TEST_SUITE_P(Seconds, ServerOutage, ::testing::Values(Outage{7, 0}, Outage{12, 1}),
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

// Voice chat as two players hear it, each game in its window: the speaker's
// microphone reads a tone from a file, the listener's sound device writes what
// it plays to another, and the listener's script marks where its steps fall
// in it. The listener makes the room, so its own voice row is the first and
// the speaker's the second. The speaker talks with MIC on for 15 s, far longer
// than the listener needs: the listener hears the tone, mutes the speaker in
// the voice popup (silence), unmutes (the voice is back, so the speaker talked
// on all along), and hears silence once the speaker's MIC is off.
TEST_F(SeparateGames, TheListenerHearsTheSpeakersToneUntilMutedOrTheMicGoesOff) {
  ASSERT_TRUE(render_tests::VirtualDisplay::Ensure()) << render_tests::VirtualDisplay::error();
  const std::string speakerRow = "RoomHUD/VoicePopup/Holder/Row1/MicroButton";
  const double toneHz = 660;
  ProgramRun& listener = StartGameWithSound("listener", std::string(kEnterOpenWorld) + R"(wait-players 2 60
wait-talking on 30
audio-mark speaking
wait 1.5
audio-mark muting
tap RoomHUD/VoiceHud/VoiceSettingsButton
wait-tappable )" + speakerRow + "\ntap " + speakerRow + R"(
wait 0.5
audio-mark muted
wait 1.5
audio-mark unmuted
tap )" + speakerRow + R"(
wait-talking on 10
tap RoomHUD/VoicePopup/CloseButton
wait-talking off 40
audio-mark quiet
wait 2
quit
)");
  ASSERT_TRUE(listener.WaitForOutput("Joined Room!", 60)) << listener.Output();
  fs::path tone = dir / "tone.raw";
  SoundRecording::WriteTone(tone, toneHz, 60, 0.3f);
  ProgramRun& speaker = StartGameWithSound("speaker", std::string(kEnterOpenWorld) + R"(wait-players 2 60
wait-tappable RoomHUD/VoiceHud/MicroToggle 20
tap RoomHUD/VoiceHud/MicroToggle
wait 15
tap RoomHUD/VoiceHud/MicroToggle
wait-players 1 60
quit
)",
                                  tone);
  ASSERT_EQ(listener.Wait(120), 0) << listener.Output();
  ASSERT_EQ(speaker.Wait(60), 0) << speaker.Output();
  EXPECT_NE(speaker.Output().find("Microphone open: \"System audio capture device\" (disk driver)"),
            std::string::npos)
      << speaker.Output();

  auto marks = testing_support::AudioMarks(listener.Output());
  ASSERT_EQ(marks.size(), 5u) << listener.Output();
  SoundRecording heard = SoundRecording::Read(dir / "listener.raw");
  const size_t speaking = marks["speaking"], muted = marks["muted"], quiet = marks["quiet"];
  EXPECT_NEAR(heard.StrongestFrequency(speaking, marks["muting"], 100, 4000), toneHz, 3);
  EXPECT_GT(heard.Rms(speaking, marks["muting"]), 0.1f);
  EXPECT_EQ(heard.Peak(muted, marks["unmuted"]), 0.f) << "the muted speaker is not heard";
  EXPECT_GT(heard.size(), quiet + SoundRecording::Samples(1)) << "the recording runs on after MIC off";
  EXPECT_EQ(heard.Peak(quiet, heard.size()), 0.f) << "nothing is sent with MIC off";
}

}  // namespace

#endif
