// Masking one chat line against a large word list: the cost of every open-world
// chat line before it is sent. The list (5000 words) and the lines (200
// characters) are generated here with a fixed seed.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unordered_set>

#include "core/CensorshipService.h"
#include "core/ChatWordFilter.h"
#include "engine/Resources.h"
#include "engine/World.h"

namespace {

std::string RandomWord(std::mt19937& rng, int minLen, int maxLen) {
  std::uniform_int_distribution<int> len(minLen, maxLen), letter('a', 'z');
  std::string w;
  for (int i = len(rng); i > 0; --i) w += static_cast<char>(letter(rng));
  return w;
}

// A line of about 200 characters of words, with the given listed words mixed in.
std::string Line(std::mt19937& rng, const std::vector<std::string>& listed) {
  std::string line;
  size_t next = 0;
  while (line.size() < 200) {
    if (!line.empty()) line += line.size() % 5 == 0 ? ", " : " ";
    if (next < listed.size() && line.size() > 60 * (next + 1)) {
      line += listed[next++];
    } else {
      line += RandomWord(rng, 2, 7) + "q";  // a q at the end keeps them off the list
    }
  }
  return line.substr(0, 200);
}

struct Fixture {
  Fixture() {
    std::mt19937 rng(20240601u);
    dir = std::filesystem::temp_directory_path() / ("censor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "chat");
    std::ofstream out(dir / "chat" / "words.txt", std::ios::binary);
    std::unordered_set<std::string> taken;
    while (words.size() < 5000) {
      std::string w = RandomWord(rng, 3, 10);
      if (w.back() == 'q') continue;
      if (words.size() % 50 == 0) w += " " + RandomWord(rng, 3, 6);  // a few phrases
      if (!taken.insert(w).second) continue;
      words.push_back(w);
      out << w << "\r\n";
    }
    out.close();
    previousRoot = engine::Resources::AssetsRoot();
    engine::Resources::SetAssetsRoot(dir.string());
    world = std::make_unique<engine::World>();
    service = std::make_unique<CensorshipService>(nullptr, "chat/words.txt");
    service->WaitForBackgroundRead();
    world->Step(1.f / 60);
    clean = Line(rng, {});
    dirty = Line(rng, {words[17], words[4242]});
  }
  ~Fixture() {
    service.reset();
    world.reset();
    engine::Resources::SetAssetsRoot(previousRoot);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::string previousRoot;
  std::vector<std::string> words;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<CensorshipService> service;
  std::string clean, dirty;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_CensorCleanLine(benchmark::State& state) {
  Fixture& f = Shared();
  if (f.service->BlackList().size() != 5000) state.SkipWithError("word list not loaded");
  for (auto _ : state) benchmark::DoNotOptimize(f.service->CensorTextWithFile(f.clean));
}
BENCHMARK(BM_CensorCleanLine)->Unit(benchmark::kMicrosecond);

void BM_CensorLineWithTwoListedWords(benchmark::State& state) {
  Fixture& f = Shared();
  std::string masked = f.service->CensorTextWithFile(f.dirty);
  if (masked == f.dirty) state.SkipWithError("nothing was masked");
  for (auto _ : state) benchmark::DoNotOptimize(f.service->CensorTextWithFile(f.dirty));
}
BENCHMARK(BM_CensorLineWithTwoListedWords)->Unit(benchmark::kMicrosecond);

// What the list costs to build once it has been read (off the main thread).
void BM_BuildFilterFor5000Words(benchmark::State& state) {
  Fixture& f = Shared();
  size_t scanners = 0;
  for (auto _ : state) scanners = ChatWordFilter::Build(f.words)->scannerCount();
  state.counters["scanners"] = static_cast<double>(scanners);
}
BENCHMARK(BM_BuildFilterFor5000Words)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
