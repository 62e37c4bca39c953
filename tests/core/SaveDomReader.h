#pragma once
// The save reader as it was before the streaming one: the whole text parsed into
// a tree (nlohmann-json, floats in single precision), then the tree walked
// through the save rules. Kept as the oracle the streaming reader is compared
// with, save by save, in the tests, the fuzz target and the benchmark.

#include <string>

#include "core/SaveRecords.h"

namespace save_dom_reader {

bool FromJson(const std::string& text, Data& out, std::string& error);

}  // namespace save_dom_reader
