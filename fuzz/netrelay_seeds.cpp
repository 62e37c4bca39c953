// The relay target's seeds, for the corpus replay.

#include "fuzz/FuzzTarget.h"
#include "fuzz/NetrelayFuzz.h"

std::vector<std::vector<uint8_t>> FuzzSeedInputs() { return netrelay_fuzz::SeedInputs(); }
