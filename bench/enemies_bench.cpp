// One frame of an offline level in full: the canyon map with its navigation
// mesh, the character, and 20 enemies of the Agents (14 melee, 6 ranged)
// chasing it over the mesh, choosing their step every frame, winding up,
// striking and firing, with their bullets in flight. The character walks a
// loop in the middle (shielded, so the fight never ends) and the enemies go
// back to the edge every twenty seconds, so the run measures the chase and the
// volleys rather than a crowd standing on the character.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "campaign/AgentLevelSetter.h"
#include "combat/BulletScript.h"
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
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"

namespace {

using engine::Vector3;

void BM_LevelFrameWith20Enemies(benchmark::State& state) {
  engine::Log::ClearSinks();
  auto dir = std::filesystem::temp_directory_path() / "enemies-bench";
  std::filesystem::create_directories(dir);
  {
    engine::World world;
    world.persistentDataPath = dir.string();
    world.SetBuildScenes({"Map_Canyon"});
    // The profile: one Agent, no mission (the driver places the character and waits).
    engine::GameObject* profileObject = world.CreateGameObject("Player");
    Player* profile = profileObject->AddComponent<Player>();
    profile->data.AgentData->push_back({});
    profile->data.AgentData->back().name = "Scout";
    profile->data.AgentData->back().Health = 5000;
    profile->data.agentMissionData->clear();
    if (!world.LoadSceneImmediate("Map_Canyon")) {
      state.SkipWithError("Map_Canyon did not load");
      return;
    }
    world.Step(1.f / 60);
    PlayerController* character = PlayerController::Local.get();
    if (!character) {
      state.SkipWithError("no character");
      return;
    }
    character->GetComponent<PlayerHealthController>()->shield = true;
    engine::Rigidbody* body = character->GetComponent<engine::Rigidbody>();

    engine::Prefab melee = engine::Resources::Load("Agents/Enemies/Robot");
    engine::Prefab ranged = engine::Resources::Load("Agents/Enemies/Gunner");
    std::vector<engine::NavMeshAgent*> agents;
    std::vector<Vector3> starts;
    for (int i = 0; i < 20; ++i) {
      float a = i * 6.2831853f / 20;
      Vector3 start(26 * std::cos(a), 0, 26 * std::sin(a));
      engine::GameObject* e = world.Instantiate(i % 10 < 7 ? melee : ranged, start, engine::math::Identity());
      agents.push_back(e->GetComponent<engine::NavMeshAgent>());
      starts.push_back(start);
    }
    world.Step(1.f / 60);

    long frame = 0;
    double bullets = 0;
    for (auto _ : state) {
      if (frame % 1200 == 0) {
        state.PauseTiming();
        for (size_t i = 0; i < agents.size(); ++i) agents[i]->Warp(starts[i]);
        state.ResumeTiming();
      }
      float t = frame++ / 60.f;
      body->MovePosition(Vector3(8 * std::cos(t * 0.4f), 0, 8 * std::sin(t * 0.3f)));
      world.Step(1.f / 60);
      state.PauseTiming();
      bullets += static_cast<double>(world.FindObjectsOfType<BulletScript>().size());
      state.ResumeTiming();
    }
    state.counters["enemies"] = static_cast<double>(agents.size());
    state.counters["bullets_in_flight"] = frame ? bullets / static_cast<double>(frame) : 0;
  }
  SaveManager::Flush();
  Services::ResetAll();
}
BENCHMARK(BM_LevelFrameWith20Enemies)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
