// The road a player takes, played by the game executable headless from a
// fresh data folder: the menu, PLAY behind the interstitial, the mission lost
// standing still, the lose panel's main-menu button, the menu again.
#include <gtest/gtest.h>

#include "tests/support/RunGame.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

#ifdef GAME_EXECUTABLE
int RunGame(const std::vector<std::string>& args, const fs::path& output) {
  return testing_support::RunProgram(GAME_EXECUTABLE, args, output);
}

TEST(PlayRoad, FromTheMenuIntoAMissionAndBack) {
  fs::path dir = fs::temp_directory_path() / ("menu-road-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path out = dir / "out.txt";
  int status = RunGame({"--headless", "--seed", "7", "--data-dir", (dir / "data").string(), "--script",
                        std::string(GAME_SOURCE_DIR) + "/tests/menus/scripts/menu_mission_and_back.txt"},
                       out);
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto index = [&](const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return static_cast<long>(i);
    return -1L;
  };
  ASSERT_EQ(status, 0) << "the script failed; see " << out;

  // In this order: the tap, the ad break's continuation, the lost mission, the menu again.
  long tap = index("Script: tap AgentLevelManager/Card/PlayButton");
  long start = index("Analytics event: START OFFLINE LEVEL");
  long lost = index(">>> Offline loose: +3");
  long back = index("Script: echo back in the menu");
  EXPECT_GE(tap, 0);
  EXPECT_GT(start, tap);
  EXPECT_GT(lost, start) << "the first mission (3 enemies) was lost and paid its enemy count";
  EXPECT_GT(index("Analytics event: Main menu in offline mode"), lost);
  EXPECT_GT(back, lost);

  // The profile back in the menu: one coin for the start, three for the loss,
  // the first mission still to play.
  nlohmann::json profile;
  for (const std::string& line : lines)
    if (!line.empty() && line[0] == '{') profile = nlohmann::json::parse(line, nullptr, false);
  ASSERT_TRUE(profile.is_object()) << "no profile dump";
  EXPECT_EQ(profile["playerData"]["cash"], 4);
  ASSERT_EQ(profile["agentMissionData"].size(), 5000u);
  EXPECT_EQ(profile["agentMissionData"][0]["passed"], false);
  EXPECT_EQ(profile["gameOpenCounter"], 1) << "a return to the menu is no new launch";
  fs::remove_all(dir);
}
#endif

}  // namespace
