// The menu's first start: both campaigns of 5000 missions built, each list
// handed to the save writer (the main thread pays the profile copies), and
// the Vorlin rebuild's reload of the menu, warm (what one start made is kept)
// and cold. An ordinary menu frame. Also one Agent rebuild alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "campaign/AgentLevelManager.h"
#include "core/GameStateMachine.h"
#include "core/Player.h"
#include "core/SceneLoader.h"
#include "core/SaveManager.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"

namespace {

std::filesystem::path DataDir() {
  auto dir = std::filesystem::temp_directory_path() / "campaign-bench";
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<std::string> BuildScenes() {
  std::string text;
  if (!engine::Resources::ReadAssetFile("scenes/build.json", text)) return {};
  return engine::Json::parse(text).at("scenes").get<std::vector<std::string>>();
}

// The game's "Main" with a fresh profile: its first two frames (the start
// steps with both rebuilds, then the reloaded menu's start steps). Warm, what
// an earlier start made is kept; cold, nothing is: sound clips, mixers and
// templates are read and made again, as in a new process.
void MenuFirstStart(benchmark::State& state, bool cold) {
  engine::Log::ClearSinks();
  auto dir = DataDir();
  auto scenes = BuildScenes();
  for (auto _ : state) {
    state.PauseTiming();
    SaveManager::Flush();
    std::filesystem::remove(dir / "save.data");
    if (cold) {
      engine::Audio::Reset();
      engine::Resources::SetAssetsRoot(engine::Resources::AssetsRoot());  // drops the kept templates
    }
    auto world = std::make_unique<engine::World>();
    world->persistentDataPath = dir.string();
    world->SetBuildScenes(scenes);
    state.ResumeTiming();

    if (!world->LoadSceneImmediate("Main")) {
      state.SkipWithError("Main did not load");
      return;
    }
    world->Step(1.f / 60);
    world->Step(1.f / 60);

    state.PauseTiming();
    if (!Player::instance || Player::instance->data.vorlinMissionData->size() != 5000u) {
      state.SkipWithError("the campaigns were not built");
      return;
    }
    SaveManager::Flush();
    world.reset();
    state.ResumeTiming();
  }
}

void BM_MenuFirstStart(benchmark::State& state) { MenuFirstStart(state, false); }
BENCHMARK(BM_MenuFirstStart)->Unit(benchmark::kMillisecond);

void BM_MenuFirstStartCold(benchmark::State& state) { MenuFirstStart(state, true); }
BENCHMARK(BM_MenuFirstStartCold)->Unit(benchmark::kMillisecond);

// An ordinary frame of the menu as the headless game runs it (no sound
// device), on an existing save, once the start-up's tweens have settled.
void BM_MenuFrame(benchmark::State& state) {
  engine::Log::ClearSinks();
  auto dir = DataDir();
  engine::Audio::SetMixWithoutDevice(false);
  {
    engine::World world;
    world.persistentDataPath = dir.string();
    world.SetBuildScenes(BuildScenes());
    if (!world.LoadSceneImmediate("Main")) {
      state.SkipWithError("Main did not load");
      return;
    }
    world.StepFrames(300);
    for (auto _ : state) world.Step(1.f / 60);
    SaveManager::Flush();
  }
  engine::Audio::SetMixWithoutDevice(true);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One Agent rebuild: 5000 missions, then the two saves it requests.
void BM_CreateNewAgentMissions(benchmark::State& state) {
  engine::Log::ClearSinks();
  engine::World world;
  world.persistentDataPath = DataDir().string();
  engine::GameObject* o = world.CreateGameObject("Player");
  o->AddComponent<Player>();
  AgentLevelManager* manager = world.CreateGameObject("Menu")->AddComponent<AgentLevelManager>();
  manager->survivalMapNames = {"Map_Canyon", "Map_Harbor", "Map_Foundry"};
  manager->bossMapNames = {"Map_BossArena"};
  for (auto _ : state) manager->CreateNewAgentMissions();
  SaveManager::Flush();
}
BENCHMARK(BM_CreateNewAgentMissions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
