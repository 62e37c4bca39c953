// The whole profile is rewritten after every kill: how long does one save take
// on a profile with two campaigns of 5000 missions, and how long does loading it take?

#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/Player.h"
#include "core/SaveFormat.h"
#include "core/SaveManager.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Settings.h"
#include "engine/World.h"

namespace {

Data BigProfile() {
  Data d = Data::FirstStart();
  for (int i = 0; i < 5000; ++i) {
    d.agentMissionData->push_back({"Map_Canyon", i, 3 + i / 2, 30 + i, i < 120, i % 2 == 0, i % 10 == 0 && i > 0});
    d.vorlinMissionData->push_back({"Map_Dunes", i, 3 + i / 2, 30 + i, i < 40, i % 10 == 0});
  }
  for (int i = 0; i < 30; ++i) d.vorlinPassData->push_back({i < 5});
  d.AgentData->push_back({});
  d.AgentData->back().name = "Scout";
  d.AgentData->back().Damage = 400.5f;
  d.AgentData->back().Health = 1000;
  return d;
}

struct Env {
  engine::World world;
  Env() {
    world.persistentDataPath = (std::filesystem::temp_directory_path() / "save-bench").string();
    std::filesystem::create_directories(world.persistentDataPath);
  }
};

void BM_Serialise(benchmark::State& state) {
  Data d = BigProfile();
  std::string out;
  for (auto _ : state) {
    out.clear();
    save_format::AppendJson(out, d);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_Serialise)->Unit(benchmark::kMillisecond);

void BM_Scramble(benchmark::State& state) {
  std::string json = save_format::ToJson(BigProfile());
  std::string out;
  for (auto _ : state) {
    SaveManager::EncryptDecryptUtf8(json, out, 90);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Scramble)->Unit(benchmark::kMillisecond);

// What a save costs the main thread: the copy handed to the writer.
void BM_SaveAllMainThread(benchmark::State& state) {
  Env env;
  Data d = BigProfile();
  for (auto _ : state) benchmark::DoNotOptimize(SaveManager::SaveData(d));
  SaveManager::Flush();
}
BENCHMARK(BM_SaveAllMainThread)->Unit(benchmark::kMillisecond);

// What the writer thread spends per save: text, scramble, flushed write, rename.
void BM_WriteProfile(benchmark::State& state) {
  Env env;
  Data d = BigProfile();
  std::string path = env.world.persistentDataPath + "/save.data";
  for (auto _ : state) benchmark::DoNotOptimize(SaveManager::SaveDataNow(d, path, 90));
}
BENCHMARK(BM_WriteProfile)->Unit(benchmark::kMillisecond);

// A purchase as the main thread feels it. The baseline waits for the write, as
// purchases once did; a purchase now pays, applies its goods and hands one copy
// to the writer.
void BM_PurchaseWaitingForTheWrite(benchmark::State& state) {
  Env env;
  Data d = BigProfile();
  d.playerData.cash = 1 << 30;
  for (auto _ : state) {
    d.playerData.cash -= 1;
    benchmark::DoNotOptimize(SaveManager::SaveData(d).Wait());
    d.boosters.shieldBooster += 1;
  }
}
BENCHMARK(BM_PurchaseWaitingForTheWrite)->Unit(benchmark::kMillisecond);

void BM_Purchase(benchmark::State& state) {
  Env env;
  // Made the way scene documents make it (the profile's members are its own).
  std::unique_ptr<engine::Component> made = engine::ComponentRegistry::Find("Player")->create();
  Player& player = static_cast<Player&>(*made);
  player.data = BigProfile();
  player.data.playerData.cash = 1 << 30;
  int& shields = player.data.boosters.shieldBooster;
  auto shield = [&] {
    shields += 1;
    return [&] { shields -= 1; };
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(player.TryToBuy(1, shield));
    player.Update();  // the next frame settles what the writer finished
  }
  SaveManager::Flush();
}
BENCHMARK(BM_Purchase)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  Env env;
  SaveManager::SaveData(BigProfile()).Wait();
  for (auto _ : state) {
    Data d = SaveManager::LoadData();
    benchmark::DoNotOptimize(d.gameOpenCounter);
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
