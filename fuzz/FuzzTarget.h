#pragma once
// What every fuzz target gives the fuzzer and the corpus replay: the input
// runner (which aborts on a fault) and the seed inputs it starts from.

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> FuzzSeedInputs();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
