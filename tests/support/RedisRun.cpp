/*
 * Runs a private redis-server for a test. StartRedis finds the executable through the PATH,
 * launches it as a ProgramRun and blocks until the server's output says it accepts connections.
 * The returned object owns the process, so dropping it ends the server.
 */
#include "tests/support/RedisRun.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

int FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname reads the choice back. A failure leaves the result
  // at 0.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    // With "/usr/bin:/bin" the first pass takes characters 0 to 7, then start becomes 9.
    start = end + 1;
  }
  return name;
}

std::unique_ptr<ProgramRun> StartRedis(int port, const fs::path& dir, const fs::path& outputFile) {
  auto redis = std::make_unique<ProgramRun>(
      FindProgram("redis-server"),
      std::vector<std::string>{"--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "", "--appendonly",
                               "no", "--dir", dir.string()},
      outputFile);
  if (!redis->WaitForOutput("Ready to accept connections", 20)) return nullptr;
  return redis;
}

}  // namespace testing_support
