/*
 * Launches child programs with posix_spawn and follows them by polling. Spawn builds the argument
 * and environment arrays and sends the child's stdout and stderr to one file. RunProgram blocks
 * until the child ends, while ProgramRun keeps the pid and checks it without blocking. Running
 * also reaps a finished child, storing its status and setting pid_ to -1, so the methods that send
 * signals call it first and do not signal a pid already given up.
 */
#include "tests/support/RunGame.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& output,
            const std::vector<std::string>& env = {}) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv holds pointers into the strings of all, so all must not change until posix_spawn has
  // returned.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The test's environment, with the given entries in place of any of the same name.
  std::vector<std::string> vars = env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Whole names are compared: an env entry "DISPLAY=:1" drops the inherited "DISPLAY=:0" but
    // keeps "DISPLAY_MODE=x".
    for (const std::string& v : env) replaced = replaced || v.substr(0, v.find('=')) == name;
    if (!replaced) vars.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must come after the open of descriptor 1. Sharing one open file gives both streams a common
  // write position, so neither overwrites the other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // posix_spawn does not search the PATH, so a bare name is looked up in the working folder; pass
  // a path.
  int rc = posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(20);

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& outputFile) {
  pid_t pid = Spawn(program, args, outputFile);
  if (pid <= 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return ExitStatus(status);
}

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& args,
                       std::filesystem::path outputFile, const std::vector<std::string>& env)
    : output_(std::move(outputFile)) {
  pid_ = Spawn(program, args, output_, env);
}

ProgramRun::~ProgramRun() {
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ProgramRun::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  // waitpid gives 0 while the child runs and its pid once it is reaped. On an error status_ keeps
  // its earlier value.
  if (done == pid_) status_ = ExitStatus(status);
  pid_ = -1;
  return false;
}

bool ProgramRun::WaitForOutput(const std::string& text, double timeoutSeconds) {
  auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (true) {
    // Read before testing whether it runs: the last lines of a program that
    // just ended count too.
    bool running = Running();
    // The whole file is searched on each pass, so text written before this call counts as well.
    if (Output().find(text) != std::string::npos) return true;
    if (!running || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

int ProgramRun::Wait(double timeoutSeconds) {
  auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (Running()) {
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be caught, so this wait is short; it reaps the child and leaves no zombie.
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return status_;
}

void ProgramRun::Kill() {
  if (Running()) kill(pid_, SIGKILL);
  // Reaps the killed child. If the program had already ended by itself, its own exit status stays
  // in status_.
  Wait(5);
}

void ProgramRun::Freeze() {
  if (Running()) kill(pid_, SIGSTOP);
}

void ProgramRun::Resume() {
  if (Running()) kill(pid_, SIGCONT);
}

int ProgramRun::Stop(double timeoutSeconds) {
  if (Running()) {
    // A stopped process keeps SIGTERM pending and acts on it only once it is continued, hence the
    // second signal.
    kill(pid_, SIGTERM);
    kill(pid_, SIGCONT);  // a frozen program too
  }
  return Wait(timeoutSeconds);
}

std::string ProgramRun::Output() const {
  std::ifstream in(output_);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<ProgramRun> StartRelayServer(const std::string& program, const std::filesystem::path& outputFile,
                                             int& port) {
  port = 0;
  auto server = std::make_unique<ProgramRun>(
      program, std::vector<std::string>{"--host", "127.0.0.1", "--port", "0", "--stats-seconds", "0"}, outputFile);
  const std::string listening = "listening on 127.0.0.1:";
  if (server->WaitForOutput(listening, 10)) {
    std::string out = server->Output();
    port = std::stoi(out.substr(out.find(listening) + listening.size()));
  }
  // The object is returned even when the server did not come up, so callers test port, not the
  // pointer, and can still read the output.
  return server;
}

}  // namespace testing_support
