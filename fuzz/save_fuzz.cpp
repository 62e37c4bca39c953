// The save reader under the fuzzer: each input is read as the JSON text of a
// save by the save reader and by the tree reader it replaced, and any
// difference between the two (taken or refused, the profile, the log lines)
// aborts, as does any fault the sanitizers see.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzTarget.h"
#include "tests/core/SaveReaderComparison.h"

std::vector<std::vector<uint8_t>> FuzzSeedInputs() {
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : save_reader_comparison::SampleTexts()) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string differences =
      save_reader_comparison::Differences(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!differences.empty()) {
    std::fprintf(stderr, "The save reader and the tree reader differ:\n%s", differences.c_str());
    std::abort();
  }
  return 0;
}
