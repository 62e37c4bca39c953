#pragma once
// Reads one text with the save reader and with the tree reader it replaced,
// and says how the two differ: whether they took the text, why not, the
// profile they made and the lines they logged (as a set: the tree reader logs
// in field order, the save reader in file order). Empty when they agree.

#include <string>
#include <string_view>
#include <vector>

namespace save_reader_comparison {

std::string Differences(std::string_view text);

// Saves to compare on: profiles as the game writes them, and texts a damaged or
// edited file may hold (wrong types, repeated members, odd numbers and strings,
// broken structure, other roots, deep nesting, overlong lists).
std::vector<std::string> SampleTexts();

}  // namespace save_reader_comparison
