/*
 * Ensure settles the display on its first call and keeps the outcome in one static Server, so
 * later calls just return it. It either adopts the display named in the environment or has Start
 * spawn Xvfb and read the display number back through a pipe. error() and name() read the same
 * object, so they have something to tell only after Ensure.
 */
#include "tests/engine_render/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace render_tests {
namespace {

struct Server {
  pid_t pid = 0;
  bool tried = false;
  bool ok = false;
  std::string name, error;

  // pid stays 0 when an existing display was adopted, so only a server started here is stopped;
  // waitpid then reaps it.
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }

  bool Start() {
    int raw[2];
    if (pipe2(raw, O_CLOEXEC) != 0) {
      error = "pipe failed";
      return false;
    }
    // Both ends above 3, so that placing the write end at 3 cannot clash.
    int fds[2] = {fcntl(raw[0], F_DUPFD_CLOEXEC, 10), fcntl(raw[1], F_DUPFD_CLOEXEC, 10)};
    close(raw[0]);
    close(raw[1]);
    // The server writes its display number to fd 3 once it accepts clients.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy at 3 loses close-on-exec, so the server inherits it while the original pipe ends
    // close on exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "2560x1440x24", "-nolisten", "tcp",
                                     "-noreset"};
    std::vector<char*> argv;
    // These pointers refer into the strings of args, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, the read below would not see end of file if the server exited
    // early.
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid = 0;
      error = std::string("cannot start Xvfb: ") + std::strerror(rc);
      return false;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Waits for the server to come up (it answers within a second normally).
    while (poll(&p, 1, 20000) > 0) {
      char c;
      ssize_t n = read(fds[0], &c, 1);
      // Reads up to the newline: "99" and a newline make the name ":99".
      if (n <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      error = "Xvfb did not report a display";
      return false;
    }
    name = ":" + number;
    setenv("DISPLAY", name.c_str(), 1);
    return true;
  }
};

Server& TheServer() {
  static Server server;
  return server;
}

}  // namespace

bool VirtualDisplay::Ensure() {
  Server& s = TheServer();
  if (s.tried) return s.ok;
  // Set before the attempt, so a failed start is not repeated by every later test.
  s.tried = true;
  const char* display = std::getenv("DISPLAY");
  if (display && *display && !std::getenv("GAME_TEST_OWN_XVFB")) {
    s.name = display;
    s.ok = true;
    return true;
  }
  s.ok = s.Start();
  return s.ok;
}

const std::string& VirtualDisplay::error() { return TheServer().error; }
const std::string& VirtualDisplay::name() { return TheServer().name; }

}  // namespace render_tests
