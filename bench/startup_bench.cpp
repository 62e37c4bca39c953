// Cold start-up of the game as a player starts it: a fresh process, headless,
// that runs its first "Main" frame and exits, on a fresh data folder and on an
// existing save. The time is the whole process, its exit included (the save's
// flushed write, the teardown); first_frame_ms is what the player waits for,
// the process's own "First frame after N ms". Each iteration also runs
// `game --help` (the process start and exit alone) and reports it as the
// baseline beside the figures.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunGame.h"

namespace {

namespace fs = std::filesystem;

fs::path DataDir() { return fs::temp_directory_path() / "startup-bench"; }
fs::path OutputFile() { return fs::temp_directory_path() / "startup-bench.log"; }

// Seconds of the whole run (-1 when it failed); firstFrameMs, when given, gets
// the run's own start-up time to its first frame (-1 when it logged none).
double SecondsOf(const std::vector<std::string>& args, double* firstFrameMs = nullptr) {
  auto start = std::chrono::steady_clock::now();
  int status = testing_support::RunProgram(GAME_EXECUTABLE, args, OutputFile());
  auto end = std::chrono::steady_clock::now();
  if (firstFrameMs) {
    std::ifstream in(OutputFile());
    std::string line;
    *firstFrameMs = -1;
    const std::string marker = "First frame after ";
    while (std::getline(in, line)) {
      if (auto at = line.find(marker); at != std::string::npos) *firstFrameMs = std::atof(line.c_str() + at + marker.size());
    }
  }
  return status == 0 ? std::chrono::duration<double>(end - start).count() : -1;
}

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
  double baseline = 0, firstFrames = 0;
  for (auto _ : state) {
    if (freshFolder) fs::remove_all(DataDir());
    double firstFrame = -1;
    double seconds = SecondsOf(FirstFrame(), &firstFrame);
    double help = SecondsOf({"--help"});
    if (seconds < 0 || help < 0 || firstFrame < 0) {
      state.SkipWithError("the game failed, or logged no first frame");
      return;
    }
    state.SetIterationTime(seconds);
    baseline += help;
    firstFrames += firstFrame;
  }
  double iterations = static_cast<double>(state.iterations());
  state.counters["help_ms"] = iterations > 0 ? baseline / iterations * 1000 : 0;
  state.counters["first_frame_ms"] = iterations > 0 ? firstFrames / iterations : 0;
  fs::remove_all(DataDir());
}

void BM_ColdStartFreshFolder(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_ColdStartFreshFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ColdStartExistingSave(benchmark::State& state) { Measure(state, false); }
BENCHMARK(BM_ColdStartExistingSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
