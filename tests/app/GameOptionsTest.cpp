// The game executable's options: the paced headless run and the random seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/GameApp.h"
#include "tests/support/RunGame.h"

namespace {

namespace fs = std::filesystem;

GameOptions Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "game");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return GameApp::ParseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(GameOptions, RealtimeAndSeed) {
  GameOptions o = Parse({"--headless", "--realtime", "--seed", "7"});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_TRUE(o.realtime);
  ASSERT_TRUE(o.seed.has_value());
  EXPECT_EQ(GameApp::StartSeed(o), 7u);
  EXPECT_NE(GameApp::HelpText().find("--realtime"), std::string::npos);

  EXPECT_FALSE(Parse({"--seed", "soon"}).errors.empty()) << "a seed that is no number is an error, not the clock";
  GameOptions none = Parse({"--headless"});
  EXPECT_FALSE(none.realtime);
  EXPECT_FALSE(none.seed.has_value());
  // Fresh entropy each time (two equal 32-bit draws in a row would be a fault).
  EXPECT_NE(GameApp::StartSeed(none), GameApp::StartSeed(none));
}

#ifdef GAME_EXECUTABLE
// The default nickname is drawn from the run's random source; two games
// started in the same second must not draw the same one.
TEST(GameRunSeed, TwoGamesStartedTogetherDrawDifferentNumbers) {
  fs::path dir = fs::temp_directory_path() / ("game-seed-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "dump.txt") << "dump-profile\nquit\n";
  std::vector<std::unique_ptr<testing_support::ProgramRun>> runs;
  for (int i = 0; i < 2; ++i) {
    fs::path data = dir / ("data" + std::to_string(i));
    runs.push_back(std::make_unique<testing_support::ProgramRun>(
        GAME_EXECUTABLE,
        std::vector<std::string>{"--headless", "--data-dir", data.string(), "--script", (dir / "dump.txt").string()},
        dir / ("out" + std::to_string(i) + ".txt")));
  }
  std::vector<std::string> nicknames;
  for (auto& run : runs) {
    ASSERT_EQ(run->Wait(60), 0) << run->Output();
    std::string out = run->Output();
    size_t at = out.find("\"Nickname\":\"");
    ASSERT_NE(at, std::string::npos) << out;
    nicknames.push_back(out.substr(at + 12, out.find('"', at + 12) - at - 12));
  }
  EXPECT_NE(nicknames[0], nicknames[1]);
  fs::remove_all(dir);
}
#endif

}  // namespace
