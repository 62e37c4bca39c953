#pragma once
// Stand-in for the analytics and crash-reporting SDK.
//
// Events: Analytics::LogEvent(name[, parameters]) writes one JSON line
//   {"time": <unix ms>, "event": name, "params": {...}}
// to "analytics.jsonl" in the data folder and the line "Analytics event: <name>"
// (with the parameters, when any) to the log. Names pass unchanged, blanks and
// capitals included. It returns at once and needs no start.
//
// Start: App::CheckAndFixDependenciesAsync runs its continuation on a worker
// thread with the status of the setting "analytics.dependencyStatus" (a status
// name, default "Available"). DefaultInstance creates the default app.
// Crash reporting: with SetReportUncaughtExceptionsAsFatal(true), an uncaught
// exception writes a fatal record to "crashes.jsonl" in the data folder before
// the process ends as it would have.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace sdk::analytics {

enum class DependencyStatus {
  Available = 0,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
const char* ToString(DependencyStatus status);
// By name; UnavailableOther for an unknown name.
DependencyStatus ParseDependencyStatus(const std::string& name);

class App {
 public:
  // Thread-safe. The continuation runs on a worker thread.
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation);
  // Creates the default app on first use; thread-safe.
  static App& DefaultInstance();
  static bool defaultInstanceCreated();
  const std::string& name() const { return name_; }
  // Waits for the worker threads started so far (tests, shutdown).
  static void WaitForWorkers();
  // A fresh launch: workers joined, no default app, crash reporting off.
  static void Reset();

 private:
  App() = default;
  std::string name_ = "[DEFAULT]";
};

class Crashlytics {
 public:
  // Thread-safe.
  static void SetReportUncaughtExceptionsAsFatal(bool fatal);
  static bool reportUncaughtExceptionsAsFatal();
  // Writes the fatal record that an uncaught exception writes (and tests call).
  static void RecordFatal(const std::string& what);
};

class Analytics {
 public:
  // Main thread (the data folder is the running world's).
  static void LogEvent(const std::string& name);
  static void LogEvent(const std::string& name, const nlohmann::json& parameters);
  static std::string EventFilePath();
};

}  // namespace sdk::analytics
