#pragma once
// Drives the game like a player from a text script, one command per line:
//   wait 2.5            wait 2.5 s of game time
//   wait-frames 10      wait ten frames
//   wait-scene Main 10  wait until the scene is active (fails after 10 s of game time)
//   wait-file PATH 30   wait until a file exists at PATH (a signal from whoever runs
//                       the game; fails after 30 s of real time)
//   tap Canvas/Start    (input commands come from the input layer)
//   dump-profile        print the profile's JSON on its own line of stdout
//   background 3601     send the app to the background for that many wall-clock seconds
//   timescale 0         set the time scale
//   expect-scene Main   fail the script unless that scene is active
//   echo some text      write a log line
//   quit                stop the game
// Blank lines and lines starting with "#" are skipped. A failed or unknown
// command is logged as an error and makes the run's exit status 1.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class World;
}

class ScriptRunner {
 public:
  // A command either completes at once (empty wait) or returns a condition the
  // runner polls before every later frame.
  struct Result {
    bool ok = true;
    std::string error;
    std::function<bool()> until;
  };
  using Args = std::vector<std::string>;
  using Handler = std::function<Result(ScriptRunner&, const Args&)>;

  static bool RegisterCommand(const std::string& name, Handler handler);

  bool LoadFile(const std::string& path);
  void LoadText(const std::string& text);
  // Runs commands until one waits or the script ends; call once before each frame.
  void Tick();
  bool finished() const { return next_ >= lines_.size() && !waiting_; }
  bool failed() const { return failed_; }
  bool quitRequested() const { return quit_; }
  void RequestQuit() { quit_ = true; }
  // Ends the run as failed (exit status 1), with the reason in the log.
  void Abort(const std::string& reason);

  static Result Ok() { return {}; }
  static Result Fail(std::string error) { return {false, std::move(error), nullptr}; }
  static Result WaitFor(std::function<bool()> until) { return {true, "", std::move(until)}; }
  // Waits until done() holds; past timeoutSeconds of real time it fails the
  // script (Abort) with the reason failure() gives then.
  static Result WaitWithin(ScriptRunner& runner, float timeoutSeconds, std::function<bool()> done,
                           std::function<std::string()> failure);
  // The same, failing with "<what> did not happen in time".
  static Result WaitWithin(ScriptRunner& runner, std::string what, float timeoutSeconds, std::function<bool()> done);
  // An optional "[TIMEOUT]" argument at index `at` (30 s when absent); false
  // when it is malformed or more arguments follow.
  static bool ParseTimeout(const Args& a, size_t at, float& timeout);
  static bool ParseFloat(const std::string& s, float& out);
  static bool ParseInt(const std::string& s, int& out);

 private:
  static std::map<std::string, Handler>& Commands();
  std::vector<std::pair<int, std::string>> lines_;  // line number, text
  size_t next_ = 0;
  std::function<bool()> waiting_;
  bool failed_ = false;
  bool quit_ = false;
};
