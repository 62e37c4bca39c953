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
