/*
 * Turns script text into numbered lines and runs each as a command looked up by name in a
 * process-wide table. Tick drives this: it runs lines until a handler returns a condition, keeps
 * that in waiting_ and polls it until it holds, then goes on. A failed or unknown command only
 * sets failed_, and the lines after it still run. Abort also sets quit_, which ends the loop in
 * Tick.
 */
#include "app/ScriptRunner.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"

std::map<std::string, ScriptRunner::Handler>& ScriptRunner::Commands() {
  // Built on first use, so files may register commands from static initialisers whatever order
  // those run in.
  static std::map<std::string, Handler> commands;
  return commands;
}

bool ScriptRunner::RegisterCommand(const std::string& name, Handler handler) {
  // A name registered twice keeps the later handler.
  Commands()[name] = std::move(handler);
  return true;
}

bool ScriptRunner::LoadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    engine::Log::Error("Script file '" + path + "' could not be read");
    failed_ = true;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  LoadText(ss.str());
  return true;
}

void ScriptRunner::LoadText(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    lines_.emplace_back(number, line.substr(start));
  }
}

ScriptRunner::Result ScriptRunner::WaitWithin(ScriptRunner& runner, float timeoutSeconds, std::function<bool()> done,
                                              std::function<std::string()> failure) {
  // Unscaled time, so the deadline still comes when the script has set the time scale to 0.
  double deadline = engine::World::Current()->unscaledTime() + timeoutSeconds;
  ScriptRunner* r = &runner;
  return WaitFor([deadline, r, done = std::move(done), failure = std::move(failure)] {
    // Tested before the deadline, so a condition that holds at a late poll still succeeds.
    if (done()) return true;
    if (engine::World::Current()->unscaledTime() <= deadline) return false;
    r->Abort(failure());
    // True ends the wait; Tick then sees the quit_ that Abort set and runs nothing more.
    return true;
  });
}

ScriptRunner::Result ScriptRunner::WaitWithin(ScriptRunner& runner, std::string what, float timeoutSeconds,
                                              std::function<bool()> done) {
  return WaitWithin(runner, timeoutSeconds, std::move(done),
                    [what = std::move(what)] { return what + " did not happen in time"; });
}

bool ScriptRunner::ParseTimeout(const Args& a, size_t at, float& timeout) {
  timeout = 30;
  if (a.size() > at + 1) return false;
  // With at = 1, {"3"} gives 30, {"3", "5"} gives 5 and {"3", "0"} is refused. Callers must make
  // sure that a has at least `at` entries, or a[at] reads past the end.
  return a.size() == at || (ParseFloat(a[at], timeout) && timeout > 0);
}

bool ScriptRunner::ParseFloat(const std::string& s, float& out) {
  try {
    size_t used = 0;
    out = std::stof(s, &used);
    // Refuses trailing text: "5s" stops after one of two characters. By then out already holds 5.
    return used == s.size();
  } catch (...) {
    return false;
  }
}

bool ScriptRunner::ParseInt(const std::string& s, int& out) {
  try {
    size_t used = 0;
    out = std::stoi(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

void ScriptRunner::Abort(const std::string& reason) {
  engine::Log::Error("Script failed: " + reason);
  failed_ = true;
  quit_ = true;
}

void ScriptRunner::Tick() {
  while (!quit_) {
    if (waiting_) {
      bool done = false;
      try {
        done = waiting_();
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("Script wait failed: ") + e.what());
        failed_ = true;
        // A wait that throws counts as over, so the script goes on with its next line.
        done = true;
      }
      if (!done) return;
      waiting_ = nullptr;
      continue;  // a wait that failed may have stopped the run
    }
    if (next_ >= lines_.size()) return;
    // Advanced before the command runs, so a failing line is not tried again.
    auto [number, line] = lines_[next_++];
    std::istringstream words(line);
    std::string name;
    words >> name;
    Args args;
    std::string word;
    while (words >> word) args.push_back(word);
    auto it = Commands().find(name);
    if (it == Commands().end()) {
      engine::Log::Error(engine::Cat("Script line ", number, ": unknown command '", name, "'"));
      failed_ = true;
      continue;
    }
    engine::Log::Info(engine::Cat("Script: ", line));
    Result r;
    try {
      r = it->second(*this, args);
    } catch (const std::exception& e) {
      r = Fail(e.what());
    }
    if (!r.ok) {
      engine::Log::Error(engine::Cat("Script line ", number, " (", line, ") failed: ", r.error));
      failed_ = true;
      continue;
    }
    // The loop comes round and polls this at once, so a condition that already holds costs no
    // frame.
    if (r.until) waiting_ = std::move(r.until);
  }
}
