// The menu as a player hears it: the game in its window plays through SDL's
// disk audio driver, which writes every sample the sound device plays to a
// file; the script marks where its steps fall in that file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/engine_render/VirtualDisplay.h"
#include "tests/support/RunGame.h"
#include "tests/support/SoundRecording.h"

#if defined(GAME_EXECUTABLE)

namespace {

namespace fs = std::filesystem;
using testing_support::SoundRecording;

const char* kSettingsButton = "MenuCanvas/Pages/MainPage/TopBar/SettingsButton";
const char* kGameSounds = "MenuPopups/SettingsPopup/Window/GameSounds";
constexpr double kClickHz = 1200;  // the click's square wave (sounds/click)

// A 20 ms window of each step of 5 ms from `from` on for `seconds`: the
// loudest the click's tone gets there.
float LoudestClickTone(const SoundRecording& sound, size_t from, double seconds) {
  float loudest = 0;
  for (size_t at = from; at < from + SoundRecording::Samples(seconds); at += SoundRecording::Samples(0.005))
    loudest = std::max(loudest, sound.ToneAmplitude(kClickHz, at, SoundRecording::Samples(0.02)));
  return loudest;
}

TEST(MenuSound, MusicAndAClickAreHeardAndGameSoundsOffSilencesTheGameAtOnce) {
  ASSERT_TRUE(render_tests::VirtualDisplay::Ensure()) << render_tests::VirtualDisplay::error();
  fs::path dir = fs::temp_directory_path() / ("menu-sound-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  // No app-open ad over the menu.
  std::ofstream(dir / "data" / "settings.json") << R"({"ads.primary.appOpen.fillRate": 0})";
  std::ofstream(dir / "menu.script") << "wait-scene Main 30\nwait 1\naudio-mark music\nwait 2\n"
                                     << "wait-tappable " << kSettingsButton << " 10\naudio-mark click\n"
                                     << "tap " << kSettingsButton << "\nwait 1\n"
                                     << "wait-tappable " << kGameSounds << " 10\naudio-mark off\n"
                                     << "tap " << kGameSounds << "\nwait 2\nquit\n";
  testing_support::ProgramRun game(
      GAME_EXECUTABLE, {"--data-dir", (dir / "data").string(), "--script", (dir / "menu.script").string()},
      dir / "game.txt", {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir / "menu.raw").string()});
  ASSERT_EQ(game.Wait(120), 0) << game.Output();
  const std::string log = game.Output();
  EXPECT_NE(log.find("Sound device open: \"System audio output device\" (disk driver), 48000 Hz"),
            std::string::npos)
      << log;
  auto marks = testing_support::AudioMarks(log);
  ASSERT_EQ(marks.size(), 3u) << log;
  const size_t music = marks["music"], click = marks["click"], off = marks["off"];
  SoundRecording sound = SoundRecording::Read(dir / "menu.raw");
  ASSERT_GT(sound.size(), off + SoundRecording::Samples(1)) << "the recording runs on after the switch";

  // The menu music plays; the click rings out over it at the tap.
  EXPECT_GT(sound.Rms(music, click), 0.01f);
  float musicTone = LoudestClickTone(sound, music, 1.5);
  float clickTone = LoudestClickTone(sound, click, 0.3);
  EXPECT_GT(clickTone, 0.05f);
  EXPECT_GT(clickTone, 10 * musicTone) << "music alone reaches " << musicTone;

  // GAME SOUNDS off: the music sounds up to the tap, and the sound mixed
  // from the tap's frame on (a frame's grace: what the device holds
  // ahead) is silence, to the end.
  EXPECT_GT(sound.Rms(off - SoundRecording::Samples(0.5), off), 0.01f);
  size_t silent = sound.SilentFrom(off);
  EXPECT_LE(silent, off + SoundRecording::Samples(0.05))
      << "silent " << (static_cast<double>(silent) - static_cast<double>(off)) / SoundRecording::kRate
      << " s after the switch";
  fs::remove_all(dir);
}

}  // namespace

#endif
