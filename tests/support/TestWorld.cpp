/*
 * Gives each test its own engine world and brings the engine's process-wide state to a known
 * start. SetUp replaces the log sinks, clock offset, random seed and URL handler and makes empty
 * data and asset folders; TearDown drops the world, then resets most of that state and deletes the
 * folders. SetUp leaves the assets root alone, so a test picks one with UseTestAssets or
 * UseGameAssets before calling UseBuildScenes, which reads from the root in force.
 */
#include "tests/support/TestWorld.h"

#include <fstream>
#include <random>

#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Random.h"
#include "engine/Resources.h"

namespace testing_support {

namespace fs = std::filesystem;

void TestWorld::SetUp() {
  previousAssets_ = engine::Resources::AssetsRoot();
  log = std::make_shared<engine::MemoryLogSink>();
  engine::Log::ClearSinks();
  engine::Log::AddSink(log);
  if (std::getenv("TEST_LOG_STDOUT")) engine::Log::AddSink(std::make_shared<engine::StdoutLogSink>());
  auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterized tests have slashes in their names: "Suite/Case/0" becomes "Suite_Case_0", one
  // folder level. TearDown relies on that depth when it climbs from dataDir.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // The process id keeps test processes running side by side out of each other's folders.
  fs::path base = fs::temp_directory_path() / ("game-tests-" + std::to_string(::getpid()));
  dataDir = base / name / "data";
  assetsDir = base / name / "assets";
  fs::remove_all(base / name);
  fs::create_directories(dataDir);
  fs::create_directories(assetsDir);
  engine::Clock::SetLocalOffsetForTests(0);
  world = std::make_unique<engine::World>();
  world->persistentDataPath = dataDir.string();
  engine::Random::InitState(12345u);
  // As in a headless run: links are recorded, not opened.
  engine::Application::SetUrlHandler(engine::Application::RecordingUrlHandler());
  engine::Application::ClearOpenedUrls();
}

void TestWorld::TearDown() {
  // Goes first, so that the log sinks and URL handler are still in place while the world is
  // destroyed.
  world.reset();
  engine::Application::SetUrlHandler(nullptr);
  engine::Application::ClearOpenedUrls();
  engine::Clock::Reset();
  engine::Resources::SetAssetsRoot(previousAssets_);
  engine::Log::ClearSinks();
  // The test's folder, and the process's folder under the system's temporary
  // one once no other test of the process is left in it.
  std::error_code ec;
  fs::remove_all(dataDir.parent_path(), ec);
  // remove deletes only an empty folder; with ec, a refusal because other tests' folders remain is
  // ignored.
  fs::remove(dataDir.parent_path().parent_path(), ec);
}

std::vector<engine::GameObject*> TestWorld::Spawn(const std::string& jsonArray) {
  auto doc = std::make_shared<engine::TemplateDoc>();
  doc->path = "test document";
  doc->root = engine::Json::parse(jsonArray);
  return world->SpawnDocument(doc->root, doc->path, doc);
}

void TestWorld::WriteAsset(const std::string& relative, const std::string& text) {
  fs::path p = assetsDir / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

void TestWorld::UseTestAssets() { engine::Resources::SetAssetsRoot(assetsDir.string()); }

void TestWorld::UseGameAssets() { engine::Resources::SetAssetsRoot(GAME_ASSETS_DIR); }

void TestWorld::UseBuildScenes() {
  std::string text;
  // A failed ASSERT_TRUE leaves only this function; the calling test carries on.
  ASSERT_TRUE(engine::Resources::ReadAssetFile("scenes/build.json", text));
  world->SetBuildScenes(engine::Json::parse(text).at("scenes").get<std::vector<std::string>>());
}

}  // namespace testing_support
