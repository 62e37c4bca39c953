#pragma once
// The relay fuzz target's input runner and its seed inputs, shared by the
// fuzzer and the corpus replay.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace netrelay_fuzz {

int RunOne(const uint8_t* data, size_t size);
// Remote calls, states and voice frames the last run delivered to its connections.
uint64_t LastRunRelayed();
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace netrelay_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
