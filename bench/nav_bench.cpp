// Enemies chase the player over the level's navigation mesh, all setting the
// player's position as their destination every frame. How long does one frame
// of 20 chasing agents take on a 60 x 60 m level with 30 obstacles, and how
// long does building that level's mesh take when it loads?

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"

namespace {

using engine::Vector3;

// 30 crates and walls of varied sizes and turns, spread over the level.
engine::NavMeshBuildInput Level() {
  engine::NavMeshBuildInput in;
  in.AddGroundRectangle({0, 0, 0}, {60, 60});
  for (int i = 0; i < 30; ++i) {
    float x = -25.f + (i % 6) * 10.f + ((i * 7) % 5) - 2.f;
    float z = -25.f + (i / 6) * 12.f + ((i * 3) % 4) - 1.5f;
    Vector3 size(1.5f + (i % 3), 2.f, 1.5f + ((i * 5) % 4));
    in.AddBox({x, 1, z}, size, engine::math::Euler(0, (i * 37) % 90, 0));
  }
  return in;
}

void BM_BuildLevelMesh(benchmark::State& state) {
  engine::NavMeshBuildInput in = Level();
  int polys = 0;
  for (auto _ : state) {
    auto built = engine::BuildNavMesh(in, engine::NavMeshBuildSettings{});
    polys = built.mesh ? built.mesh->polygonCount() : 0;
    benchmark::DoNotOptimize(built.mesh);
  }
  state.counters["polygons"] = polys;
}
BENCHMARK(BM_BuildLevelMesh)->Unit(benchmark::kMillisecond);

void BM_ChaseFrame(benchmark::State& state) {
  engine::Log::ClearSinks();
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  auto built = engine::BuildNavMesh(Level(), engine::NavMeshBuildSettings{});
  if (!built.mesh) {
    state.SkipWithError(built.error.c_str());
    return;
  }
  world.System<engine::NavMeshSystem>().SetActiveMesh(built.mesh, nullptr);
  std::vector<engine::NavMeshAgent*> agents;
  std::vector<Vector3> starts;
  for (int i = 0; i < count; ++i) {
    engine::GameObject* o = world.CreateGameObject("Enemy");
    float a = i * 6.2831853f / count;
    Vector3 start(27 * std::cos(a), 0, 27 * std::sin(a));
    starts.push_back(start);
    o->transform()->SetPosition(start);
    auto* agent = o->AddComponent<engine::NavMeshAgent>();
    agent->speed = 3.5f;
    agent->stoppingDistance = 2;
    agents.push_back(agent);
  }
  world.Step(1.f / 60);
  long frame = 0;
  for (auto _ : state) {
    // Every ten seconds the enemies go back to the edge, so the run measures
    // the chase, not a crowd standing on the player.
    if (frame % 600 == 0) {
      state.PauseTiming();
      for (int i = 0; i < count; ++i) agents[i]->Warp(starts[i]);
      state.ResumeTiming();
    }
    float t = frame++ / 60.f;
    Vector3 player(12 * std::cos(t * 0.4f), 0, 12 * std::sin(t * 0.3f));  // walks about 4 m/s
    for (auto* agent : agents) agent->SetDestination(player);
    world.Step(1.f / 60);
  }
  state.counters["agents"] = count;
}
BENCHMARK(BM_ChaseFrame)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
