#pragma once
// A fresh world per test: a temporary data folder, a log the test can read, a
// fixed random seed and a fixed wall clock. Frames are stepped, never waited for.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/World.h"

namespace testing_support {

class TestWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Spawns the objects of a JSON text (an array of object nodes) into the scene.
  std::vector<engine::GameObject*> Spawn(const std::string& jsonArray);
  // Writes a file under a temporary assets root that the test owns.
  void WriteAsset(const std::string& relative, const std::string& text);
  void UseTestAssets();  // assets come from the temporary root from now on
  void UseGameAssets();  // the game's own assets/ folder
  // The build scene list of the assets in use (scenes/build.json), so scenes
  // load by name and build index as in the game.
  void UseBuildScenes();

  std::unique_ptr<engine::World> world;
  std::shared_ptr<engine::MemoryLogSink> log;
  std::filesystem::path dataDir;
  std::filesystem::path assetsDir;

 private:
  std::string previousAssets_;
};

}  // namespace testing_support
