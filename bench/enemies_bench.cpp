// Frames of an offline level in full: the canyon map with its navigation mesh,
// the character, and enemies of the Agents (7 melee to 3 ranged) chasing it
// over the mesh, choosing their step every frame, winding up, striking and
// firing, with their bullets in flight. The character walks a loop in the
// middle (shielded, so the fight never ends) and the enemies go back to the
// edge every twenty seconds, so the run measures the chase and the volleys
// rather than a crowd standing on the character. Also the frame that spawns a
// wave.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "campaign/AgentLevelSetter.h"
#include "combat/BulletScript.h"
#include "combat/EnemyAIHealth.h"
#include "combat/EnemyAI.h"
#include "combat/PlayerController.h"
#include "combat/PlayerHealthController.h"
#include "core/GameStateMachine.h"
#include "core/Player.h"
#include "core/SceneLoader.h"
#include "core/SaveManager.h"
#include "core/Services.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Rigidbody.h"

namespace {

using engine::Vector3;

// The canyon level with the profile's one Agent placed by the level driver
// (no mission: the driver places the character and waits), shielded so the
// fight never ends.
struct Level {
  engine::World world;
  PlayerController* character = nullptr;
  engine::Rigidbody* body = nullptr;
  std::vector<engine::NavMeshAgent*> agents;
  std::vector<Vector3> starts;
  long frame = 0;

  // The level scene loaded (its objects awake, its first frame to come). With
  // bake false its navigation mesh is built in that frame, as before it was baked.
  bool Open(bool bake = true) {
    engine::Audio::SetMixWithoutDevice(false);  // as the headless game runs
    auto dir = std::filesystem::temp_directory_path() / "enemies-bench";
    std::filesystem::create_directories(dir);
    world.persistentDataPath = dir.string();
    world.SetBuildScenes({"Map_Canyon"});
    engine::GameObject* profileObject = world.CreateGameObject("Player");
    Player* profile = profileObject->AddComponent<Player>();
    profile->data.AgentData->push_back({});
    profile->data.AgentData->back().name = "Scout";
    profile->data.AgentData->back().Health = 5000;
    profile->data.agentMissionData->clear();
    if (!world.LoadSceneImmediate("Map_Canyon")) return false;
    if (!bake) {
      for (engine::NavMeshSurface* s : world.FindObjectsOfType<engine::NavMeshSurface>()) s->bakedMesh.clear();
    }
    return true;
  }

  bool Load() {
    if (!Open()) return false;
    world.Step(1.f / 60);
    character = PlayerController::Local.get();
    if (!character) return false;
    character->GetComponent<PlayerHealthController>()->shield = true;
    body = character->GetComponent<engine::Rigidbody>();
    return true;
  }

  // count enemies (7 melee to 3 ranged) on a ring at the edge of the map.
  void SpawnRing(int count) {
    engine::Prefab melee = engine::Resources::Load("Agents/Enemies/Robot");
    engine::Prefab ranged = engine::Resources::Load("Agents/Enemies/Gunner");
    for (int i = 0; i < count; ++i) {
      float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(count);
      float r = 26 - static_cast<float>(i % 5);
      Vector3 start(r * std::cos(a), 0, r * std::sin(a));
      engine::GameObject* e = world.Instantiate(i % 10 < 7 ? melee : ranged, start, engine::math::Identity());
      agents.push_back(e->GetComponent<engine::NavMeshAgent>());
      starts.push_back(start);
    }
  }

  // One frame: the character walks its loop.
  void Step() {
    float t = static_cast<float>(frame++) / 60.f;
    body->MovePosition(Vector3(8 * std::cos(t * 0.4f), 0, 8 * std::sin(t * 0.3f)));
    world.Step(1.f / 60);
  }

  ~Level() {
    engine::Audio::SetMixWithoutDevice(true);
    SaveManager::Flush();
    Services::ResetAll();
  }
};

// An ordinary level frame with 0, 20 or 100 enemies chasing the character;
// 0 is the baseline of the others.
void BM_LevelFrame(benchmark::State& state) {
  engine::Log::ClearSinks();
  Level level;
  if (!level.Load()) {
    state.SkipWithError("Map_Canyon did not load or placed no character");
    return;
  }
  level.SpawnRing(static_cast<int>(state.range(0)));
  level.world.Step(1.f / 60);
  double bullets = 0;
  long frames = 0;
  for (auto _ : state) {
    if (frames++ % 1200 == 0) {
      state.PauseTiming();
      for (size_t i = 0; i < level.agents.size(); ++i) level.agents[i]->Warp(level.starts[i]);
      state.ResumeTiming();
    }
    level.Step();
    if (frames % 60 == 0) {
      state.PauseTiming();
      bullets += static_cast<double>(level.world.FindObjectsOfType<BulletScript>().size());
      state.ResumeTiming();
    }
  }
  state.counters["enemies"] = static_cast<double>(level.agents.size());
  state.counters["bullets_in_flight"] = frames ? bullets / static_cast<double>((frames + 59) / 60) : 0;
}
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The frame that spawns a wave of 20 enemies as the level driver does (each
// template loaded by its resource path, placed at a spawn point), counted
// with the next one, where they start (the sum of both, an upper bound of
// either); the ordinary frame before it is the baseline. With
// argument 1 it is the first wave of the run: no template or sound of the
// enemies has been read yet.
void BM_WaveSpawnFrame(benchmark::State& state) {
  engine::Log::ClearSinks();
  Level level;
  if (!level.Load()) {
    state.SkipWithError("Map_Canyon did not load or placed no character");
    return;
  }
  auto* driver = level.world.FindObjectOfType<AgentLevelSetter>();
  if (!driver || driver->enemySpawnpoints.empty() || driver->enemiesNames.empty()) {
    state.SkipWithError("the level has no enemy spawn points or names");
    return;
  }
  using Clock = std::chrono::steady_clock;
  const bool firstWave = state.range(0) == 1;
  double ordinary = 0;
  for (auto _ : state) {
    if (firstWave) {
      engine::Resources::SetAssetsRoot(engine::Resources::AssetsRoot());  // drops the kept templates
      engine::AudioClip::ClearCache();
    }
    auto t0 = Clock::now();
    level.Step();
    auto t1 = Clock::now();
    for (int i = 0; i < 20; ++i) {
      const std::string& name = driver->enemiesNames[static_cast<size_t>(i) % driver->enemiesNames.size()];
      engine::Transform* at = driver->enemySpawnpoints[static_cast<size_t>(i) % driver->enemySpawnpoints.size()].get();
      engine::Prefab prefab = engine::Resources::Load("Agents/Enemies/" + name);
      level.world.Instantiate(prefab, at->position(), at->rotation());
    }
    level.Step();  // their Start steps: the game pays them in the frame after the spawn
    auto t2 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    level.Step();
    ordinary += std::chrono::duration<double>(t1 - t0).count();
    // Clear the wave away, untimed.
    for (EnemyAIHealth* e : level.world.FindObjectsOfType<EnemyAIHealth>()) level.world.Destroy(e->gameObject());
    level.Step();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["ordinary_frame_us"] = n > 0 ? ordinary / n * 1e6 : 0;
}
BENCHMARK(BM_WaveSpawnFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The longest of the first two seconds of frames of the canyon level (its
// banner time, the character placed in the first), from its scene load on:
// with the navigation mesh baked with the level (argument 1) and built in the
// first frame as before (0, the baseline). The median frame is the ordinary one.
void BM_LevelStartLongestFrame(benchmark::State& state) {
  engine::Log::ClearSinks();
  using Clock = std::chrono::steady_clock;
  const bool bake = state.range(0) == 1;
  std::vector<double> frames;
  double median = 0, first = 0;
  for (auto _ : state) {
    Level level;
    if (!level.Open(bake)) {
      state.SkipWithError("Map_Canyon did not load");
      return;
    }
    frames.clear();
    for (int i = 0; i < 120; ++i) {
      auto t0 = Clock::now();
      level.world.Step(1.f / 60);
      frames.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    first += frames.front();
    state.SetIterationTime(*std::max_element(frames.begin(), frames.end()));
    std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
    median += frames[frames.size() / 2];
  }
  double n = static_cast<double>(state.iterations());
  state.counters["first_frame_ms"] = n > 0 ? first / n * 1e3 : 0;
  state.counters["median_frame_us"] = n > 0 ? median / n * 1e6 : 0;
}
BENCHMARK(BM_LevelStartLongestFrame)->Arg(1)->Arg(0)->ArgNames({"baked"})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
