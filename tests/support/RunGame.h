#pragma once
// Runs the game executable (or another of ours) with arguments, its output
// (stdout and stderr) written to a file.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

// Runs to the end; gives the exit status, or -1 when it did not start or ended
// by a signal.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& outputFile);

// A program running beside the test (a server, one of several game clients).
// The test waits on what it writes, each wait bounded; a run still going when
// the object dies is ended.
class ProgramRun {
 public:
  // env: "NAME=VALUE" entries set for this program on top of the test's own
  // environment (a sound driver, a display).
  ProgramRun(const std::string& program, const std::vector<std::string>& args, std::filesystem::path outputFile,
             const std::vector<std::string>& env = {});
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool started() const { return pid_ > 0; }
  bool Running();
  // Waits until the output holds text (true), or the program ends or the time
  // runs out (false).
  bool WaitForOutput(const std::string& text, double timeoutSeconds);
  // Waits for the end; the exit status, or -1 when it was still running after
  // the time (it is then ended) or ended by a signal.
  int Wait(double timeoutSeconds);
  // Ends the program at once (SIGKILL), as a crash or a power cut would.
  void Kill();
  // Freezes the program (SIGSTOP): it keeps its sockets and answers nothing,
  // as a hung process or a phone that stops answering does. Resume lets it go on.
  void Freeze();
  void Resume();
  // Asks the program to stop (SIGTERM) and waits for it.
  int Stop(double timeoutSeconds = 5);
  std::string Output() const;
  const std::filesystem::path& outputFile() const { return output_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::filesystem::path output_;
};

// A relay server process on the loopback address, on a port the OS picks;
// port is where it listens, 0 when it did not come up within ten seconds.
std::unique_ptr<ProgramRun> StartRelayServer(const std::string& program, const std::filesystem::path& outputFile,
                                             int& port);

}  // namespace testing_support
