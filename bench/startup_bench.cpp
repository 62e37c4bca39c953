// Cold start-up of the game as a player starts it: a fresh process, headless,
// up to its first "Main" frame, on a fresh data folder and on an existing save.
// Each iteration also runs `game --help` (the process start and exit alone) and
// reports it as the baseline beside the figure.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunGame.h"

namespace {

namespace fs = std::filesystem;

double SecondsOf(const std::vector<std::string>& args) {
  auto start = std::chrono::steady_clock::now();
  int status = testing_support::RunProgram(GAME_EXECUTABLE, args, "/dev/null");
  auto end = std::chrono::steady_clock::now();
  return status == 0 ? std::chrono::duration<double>(end - start).count() : -1;
}

fs::path DataDir() { return fs::temp_directory_path() / "startup-bench"; }

const std::vector<std::string>& FirstFrame() {
  static const std::vector<std::string> args = {"--headless", "--data-dir", DataDir().string(), "--frames", "1"};
  return args;
}

// Runs the start-up (timed) and --help (the baseline) once per iteration.
void Measure(benchmark::State& state, bool freshFolder) {
  fs::remove_all(DataDir());
  if (!freshFolder && SecondsOf(FirstFrame()) < 0) {  // the save the runs find
    state.SkipWithError("the game did not start");
    return;
  }
  double baseline = 0;
  for (auto _ : state) {
    if (freshFolder) fs::remove_all(DataDir());
    double seconds = SecondsOf(FirstFrame());
    double help = SecondsOf({"--help"});
    if (seconds < 0 || help < 0) {
      state.SkipWithError("the game failed");
      return;
    }
    state.SetIterationTime(seconds);
    baseline += help;
  }
  double iterations = static_cast<double>(state.iterations());
  state.counters["help_ms"] = iterations > 0 ? baseline / iterations * 1000 : 0;
  fs::remove_all(DataDir());
}

void BM_ColdStartFreshFolder(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_ColdStartFreshFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ColdStartExistingSave(benchmark::State& state) { Measure(state, false); }
BENCHMARK(BM_ColdStartExistingSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
