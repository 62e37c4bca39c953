#pragma once
// A redis-server of a test's own, on a free loopback port, with nothing kept
// on disk (the relay cluster's directory in tests).

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/RunGame.h"

namespace testing_support {

// A TCP port nothing listens on at the moment.
int FreeTcpPort();
// A program on the PATH, by its full path (the name itself when not found).
std::string FindProgram(const std::string& name);
// redis-server on 127.0.0.1:port, ready for clients (null when it did not
// become ready); its output goes to outputFile, its working folder is dir.
std::unique_ptr<ProgramRun> StartRedis(int port, const std::filesystem::path& dir,
                                       const std::filesystem::path& outputFile);

}  // namespace testing_support
