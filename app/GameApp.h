#pragma once
// The game executable's run: options, folders, the first scene and the frame
// loop, headless or in a window.

#include <string>
#include <vector>

struct GameOptions {
  bool headless = false;
  bool help = false;
  std::string dataDir;     // empty: the user's data folder
  std::string assetsDir;   // empty: the built-in assets folder
  std::string scriptPath;
  std::string screenshotPath;
  int frames = -1;         // -1: until quit
  int windowWidth = 1280;
  int windowHeight = 720;
  unsigned seed = 0;       // 0: from the clock
  std::vector<std::string> errors;
};

class GameApp {
 public:
  static GameOptions ParseOptions(int argc, char** argv);
  static std::string HelpText();
  static std::string DefaultDataDir();
  // Returns the process exit status.
  int Run(const GameOptions& options);
};
