#pragma once
// Runs the game executable with arguments, its output (stdout and stderr)
// written to a file; gives its exit status, or -1 when it did not start or
// ended by a signal.

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& outputFile);

}  // namespace testing_support
