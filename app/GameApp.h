#pragma once
// The game executable's run: options, folders, the first scene and the frame
// loop, headless or in a window.

#include <optional>
#include <string>
#include <vector>

struct GameOptions {
  bool headless = false;
  bool realtime = false;   // headless frames paced to the frame rate
  bool help = false;
  std::string dataDir;     // empty: the user's data folder
  std::string assetsDir;   // empty: the built-in assets folder
  std::string scriptPath;
  std::string screenshotPath;
  int frames = -1;         // -1: until quit
  int windowWidth = 1280;
  int windowHeight = 720;
  bool windowSizeGiven = false;  // --window-size: the kept size of the last run does not apply
  std::optional<unsigned> seed;  // none: from the system's entropy
  std::vector<std::string> errors;
};

class GameApp {
 public:
  static GameOptions ParseOptions(int argc, char** argv);
  static std::string HelpText();
  static std::string DefaultDataDir();
  // The seed of the run's random source: the given one, else fresh entropy, so
  // two games started together draw different numbers (nicknames, room names).
  static unsigned StartSeed(const GameOptions& options);
  // Returns the process exit status.
  int Run(const GameOptions& options);
};
