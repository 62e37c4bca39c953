// The window's frame limiter at the 60 fps cap: the period between frame ends
// (median, p99, longest) and the main thread's processor time per frame, for
// the pacer that sleeps to the deadline beside the limiter it replaced, which
// slept to a millisecond before the deadline and spun on the performance
// counter for the rest. Each frame does 3 ms of work of its own.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/FramePacer.h"

namespace {

constexpr int kFps = 60;
constexpr double kWorkSeconds = 0.003;

// The limiter as it was: SDL_Delay to a millisecond before the deadline, then a spin.
class SpinningLimiter {
 public:
  void EndFrame() {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t now = SDL_GetPerformanceCounter();
    if (last_ != 0) {
      const uint64_t period = freq / kFps;
      uint64_t due = last_ + period;
      if (now < due) {
        uint64_t waitMs = (due - now) * 1000 / freq;
        if (waitMs > 1) SDL_Delay(static_cast<Uint32>(waitMs - 1));
        while ((now = SDL_GetPerformanceCounter()) < due) {
        }
        last_ = due;
        return;
      }
    }
    last_ = now;
  }

 private:
  uint64_t last_ = 0;
};

void Work() {
  double end = engine::FramePacer::SteadySeconds() + kWorkSeconds;
  while (engine::FramePacer::SteadySeconds() < end) {
  }
}

template <class Limiter>
void Pace(benchmark::State& state, Limiter& limiter) {
  std::vector<double> periods;
  double last = 0;
  for (auto _ : state) {
    Work();
    limiter.EndFrame();
    double now = engine::FramePacer::SteadySeconds();
    if (last > 0) periods.push_back(now - last);
    last = now;
  }
  std::sort(periods.begin(), periods.end());
  if (periods.empty()) return;
  auto at = [&](double q) { return periods[std::min(periods.size() - 1, static_cast<size_t>(q * periods.size()))] * 1e3; };
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = periods.back() * 1e3;
  state.counters["target_ms"] = 1e3 / kFps;
}

void BM_FramePeriodSleepingPacer(benchmark::State& state) {
  engine::FramePacer pacer(1.0 / kFps, 0);
  Pace(state, pacer);
}
BENCHMARK(BM_FramePeriodSleepingPacer)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_FramePeriodSpinningLimiter(benchmark::State& state) {
  SpinningLimiter limiter;
  Pace(state, limiter);
}
BENCHMARK(BM_FramePeriodSpinningLimiter)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
