// Voice chat as two players hear it: two game processes in windows (on a
// private virtual display) against one relay server process, with SDL's disk
// audio driver for their sound devices. The speaker's microphone reads a tone
// from a file; everything the listener's game plays is written to another,
// and the listener's script marks where its steps fall in it.
#include <gtest/gtest.h>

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

const char* kEnterOpenWorld = R"(wait-scene Main 30
wait-connected 30
wait-tappable MenuCanvas/Pages/MainPage/Online/OpenWorldButton 30
tap MenuCanvas/Pages/MainPage/Online/OpenWorldButton
wait-scene OnlineRoom 40
wait-room-settled 40
)";
constexpr double kToneHz = 660;

class VoiceChatSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(render_tests::VirtualDisplay::Ensure()) << render_tests::VirtualDisplay::error();
    dir = fs::temp_directory_path() / ("voice-sound-" + std::to_string(::getpid()));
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

  // A game in its window with a data folder of its own, playing the script;
  // its sound goes to NAME.raw, its microphone reads microphoneFile.
  ProgramRun& StartGame(const std::string& name, const std::string& script, const fs::path& microphoneFile = {}) {
    fs::path data = dir / name;
    fs::create_directories(data);
    std::ofstream(data / "settings.json") << nlohmann::json{
        {"netrelay.host", "127.0.0.1"}, {"netrelay.port", port}, {"ads.primary.appOpen.fillRate", 0}};
    std::ofstream(dir / (name + ".script")) << script;
    std::vector<std::string> env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir / (name + ".raw")).string()};
    if (!microphoneFile.empty()) env.push_back("SDL_DISKAUDIOFILEIN=" + microphoneFile.string());
    games.push_back(std::make_unique<ProgramRun>(
        GAME_EXECUTABLE,
        std::vector<std::string>{"--data-dir", data.string(), "--script", (dir / (name + ".script")).string()},
        dir / (name + ".txt"), env));
    return *games.back();
  }

  fs::path dir;
  std::unique_ptr<ProgramRun> server;
  int port = 0;
  std::vector<std::unique_ptr<ProgramRun>> games;
};

// The listener makes the room, so its own voice row is the first and the
// speaker's the second. The speaker talks with MIC on for a while; the
// listener hears the tone, mutes the speaker in the voice popup (silence),
// unmutes (the voice is back, so the speaker was talking all along), and
// hears silence once the speaker's MIC is off.
TEST_F(VoiceChatSound, TheListenerHearsTheSpeakersToneUntilMutedOrTheMicGoesOff) {
  const std::string speakerRow = "RoomHUD/VoicePopup/Holder/Row1/MicroButton";
  ProgramRun& listener = StartGame("listener", std::string(kEnterOpenWorld) + R"(wait-players 2 60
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
wait 1.5
quit
)");
  ASSERT_TRUE(listener.WaitForOutput("Joined Room!", 60)) << listener.Output();
  fs::path tone = dir / "tone.raw";
  SoundRecording::WriteTone(tone, kToneHz, 60, 0.3f);
  ProgramRun& speaker = StartGame("speaker", std::string(kEnterOpenWorld) + R"(wait-players 2 60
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
  EXPECT_NEAR(heard.StrongestFrequency(speaking, marks["muting"], 100, 4000), kToneHz, 3);
  EXPECT_GT(heard.Rms(speaking, marks["muting"]), 0.1f);
  EXPECT_EQ(heard.Peak(muted, marks["unmuted"]), 0.f) << "the muted speaker is not heard";
  EXPECT_EQ(heard.Peak(quiet, quiet + SoundRecording::Samples(1.5)), 0.f) << "nothing is sent with MIC off";
  EXPECT_GT(heard.size(), quiet + SoundRecording::Samples(1.4));
}

}  // namespace

#endif
