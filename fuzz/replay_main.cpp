// Replays a fuzz target's seeds and every file of its corpus folders once (a
// test of the normal build), or writes the seeds into a folder:
//   TARGET_fuzz_replay CORPUS_DIR...
//   TARGET_fuzz_replay --write-seeds DIR

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
    fs::create_directories(argv[2]);
    auto seeds = FuzzSeedInputs();
    for (size_t i = 0; i < seeds.size(); ++i) {
      std::ofstream out(fs::path(argv[2]) / ("seed-" + std::to_string(i)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    }
    return 0;
  }
  int ran = 0;
  for (const auto& seed : FuzzSeedInputs()) {
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    ++ran;
  }
  for (int i = 1; i < argc; ++i) {
    if (!fs::is_directory(argv[i])) {
      std::cerr << "no corpus folder " << argv[i] << "\n";
      return 1;
    }
    for (const auto& entry : fs::directory_iterator(argv[i])) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++ran;
    }
  }
  // A fault aborts the run above; reaching here means every input passed.
  std::cout << ran << " passed, 0 failed\n";
  return 0;
}
