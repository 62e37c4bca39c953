// The whole profile is rewritten after every kill: how long does one save take
// on a profile with two campaigns of 5000 missions, and how long does loading it
// take? The read and the write each time their baseline in the same iteration
// (the same bytes read and parsed as a tree, the same bytes written and flushed)
// and report it beside the figure, with the ratio of the two.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/Player.h"
#include "core/SaveFormat.h"
#include "core/SaveManager.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "tests/core/SaveDomReader.h"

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

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets the figure as the iteration time and reports the baseline beside it.
struct Paired {
  double figure = 0;
  double baseline = 0;
  void Report(benchmark::State& state) const {
    if (state.iterations() == 0 || baseline <= 0) return;
    state.counters["baseline_ms"] = baseline / static_cast<double>(state.iterations()) * 1000;
    state.counters["ratio"] = figure / baseline;
  }
};

// The baseline of a read: the profile's JSON text read from a file of its own
// and parsed into a tree by nlohmann-json.
double ReadAndParse(const std::string& path) {
  auto start = Clock::now();
  nlohmann::json tree = nlohmann::json::parse(ReadFile(path));
  benchmark::DoNotOptimize(tree.size());
  return Seconds(start);
}

// A fixture for the read benchmarks: the big profile as the save file and, for
// the baseline, its plain JSON text beside it.
struct ReadEnv : Env {
  std::string json = save_format::ToJson(BigProfile());
  std::string jsonPath = world.persistentDataPath + "/save.json";
  ReadEnv() {
    SaveManager::SaveDataNow(BigProfile(), SaveManager::filePath(), SaveManager::key());
    std::ofstream(jsonPath, std::ios::binary) << json;
  }
};

// Reading the save as the game does when it starts: read, unscramble, parse, rules.
void BM_ReadSave(benchmark::State& state) {
  ReadEnv env;
  Paired paired;
  for (auto _ : state) {
    auto start = Clock::now();
    Data d = SaveManager::LoadData();
    double seconds = Seconds(start);
    benchmark::DoNotOptimize(d.gameOpenCounter);
    state.SetIterationTime(seconds);
    paired.figure += seconds;
    paired.baseline += ReadAndParse(env.jsonPath);
  }
  paired.Report(state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * env.json.size()));
}
BENCHMARK(BM_ReadSave)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same read through the tree reader the game used before.
void BM_ReadSaveTreeReader(benchmark::State& state) {
  ReadEnv env;
  Paired paired;
  for (auto _ : state) {
    auto start = Clock::now();
    std::string text;
    Data d;
    std::string error;
    SaveManager::EncryptDecryptUtf8(ReadFile(SaveManager::filePath()), text, SaveManager::key());
    bool ok = save_dom_reader::FromJson(text, d, error);
    double seconds = Seconds(start);
    benchmark::DoNotOptimize(ok);
    state.SetIterationTime(seconds);
    paired.figure += seconds;
    paired.baseline += ReadAndParse(env.jsonPath);
  }
  paired.Report(state);
}
BENCHMARK(BM_ReadSaveTreeReader)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// What the writer thread spends per save (text, scramble, flushed write,
// rename), beside writing and flushing the same bytes to a file.
void BM_WriteSave(benchmark::State& state) {
  Env env;
  Data d = BigProfile();
  std::string path = env.world.persistentDataPath + "/save.data";
  std::string bytes;
  SaveManager::EncryptDecryptUtf8(save_format::ToJson(d), bytes, 90);
  std::string plainPath = env.world.persistentDataPath + "/plain.data";
  Paired paired;
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(SaveManager::SaveDataNow(d, path, 90));
    double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    paired.figure += seconds;
    start = Clock::now();
    int fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    benchmark::DoNotOptimize(::fdatasync(fd));
    ::close(fd);
    paired.baseline += Seconds(start);
  }
  paired.Report(state);
}
BENCHMARK(BM_WriteSave)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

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

}  // namespace

BENCHMARK_MAIN();
