/*
 * Writes analytics events and fatal crash records as single JSON lines, and hands a configured
 * dependency status to a continuation on a worker thread. CheckAndFixDependenciesAsync also
 * remembers the data folder, which RecordFatal later uses for its file. Turning on fatal reporting
 * installs OnTerminate, which records the uncaught exception and then passes control to the
 * previous handler. gMutex guards the worker list, the default app, the crash folder and event
 * file writes; the fatal flag is atomic instead.
 */
#include "sdk/Analytics.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/World.h"

namespace sdk::analytics {

namespace {
using Json = nlohmann::json;

// Indexed by the DependencyStatus value, so the order must match the enum, and the 8 in both
// conversions must match the length.
constexpr const char* kStatusNames[] = {"Available",          "UnavailableDisabled",  "UnavailableInvalid",
                                        "UnavailableMissing", "UnavailablePermission", "UnavailableUpdaterequired",
                                        "UnavailableUpdating", "UnavailableOther"};

std::mutex gMutex;  // workers, default app, crash folder, event file
std::vector<std::thread> gWorkers;
App* gDefault = nullptr;
std::string gCrashFolder;  // the data folder as the start saw it
std::atomic<bool> gFatal{false};
std::terminate_handler gPreviousTerminate = nullptr;
bool gTerminateInstalled = false;

// Joins the workers when the process ends.
struct WorkerJoiner {
  // gJoiner is declared after gMutex and gWorkers, so it is destroyed before them and the join
  // still has both. A std::thread destroyed while joinable would call std::terminate.
  ~WorkerJoiner() { App::WaitForWorkers(); }
} gJoiner;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(engine::Clock::UtcNow().time_since_epoch()).count();
}

// Invalid UTF-8 is replaced instead of making dump throw, which matters inside the terminate
// handler.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

void AppendLine(const std::string& path, const std::string& line) {
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
  if (!out) engine::Log::Error("[analytics] cannot write " + path);
}

[[noreturn]] void OnTerminate() {
  std::string what = "unknown";
  // Null when terminate was reached without an active exception; what then stays "unknown", as it
  // does for a type not derived from std::exception.
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = ex.what();
    } catch (...) {
    }
  }
  if (gFatal.load()) Crashlytics::RecordFatal(what);
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}
}  // namespace

const char* ToString(DependencyStatus status) {
  int i = static_cast<int>(status);
  return i >= 0 && i < 8 ? kStatusNames[i] : "UnavailableOther";
}

DependencyStatus ParseDependencyStatus(const std::string& name) {
  for (int i = 0; i < 8; ++i) {
    if (name == kStatusNames[i]) return static_cast<DependencyStatus>(i);
  }
  return DependencyStatus::UnavailableOther;
}

void App::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
  DependencyStatus status = ParseDependencyStatus(engine::Settings::GetString("analytics.dependencyStatus", "Available"));
  std::lock_guard lock(gMutex);
  gCrashFolder = engine::Application::persistentDataPath();
  gWorkers.emplace_back([continuation, status] {
    try {
      if (continuation) continuation(status);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("[analytics] dependency check continuation failed: ") + e.what());
    }
  });
}

App& App::DefaultInstance() {
  std::lock_guard lock(gMutex);
  if (!gDefault) gDefault = new App();
  return *gDefault;
}

bool App::defaultInstanceCreated() {
  std::lock_guard lock(gMutex);
  return gDefault != nullptr;
}

void App::WaitForWorkers() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(gMutex);
    // Taken out under the lock but joined outside it: a continuation that calls DefaultInstance
    // needs gMutex, and joining while holding it would deadlock.
    workers.swap(gWorkers);
  }
  for (auto& t : workers) {
    if (t.joinable()) t.join();
  }
}

void App::Reset() {
  // Joined first, so a started continuation cannot use the default app while it is deleted.
  // References from DefaultInstance dangle afterwards.
  WaitForWorkers();
  std::lock_guard lock(gMutex);
  delete gDefault;
  gDefault = nullptr;
  gFatal = false;
}

void Crashlytics::SetReportUncaughtExceptionsAsFatal(bool fatal) {
  gFatal = fatal;
  std::lock_guard lock(gMutex);
  // Installed only once: a second set_terminate would return OnTerminate itself as the previous
  // handler, and it would then call itself without end.
  if (fatal && !gTerminateInstalled) {
    gPreviousTerminate = std::set_terminate(OnTerminate);
    gTerminateInstalled = true;
  }
}

bool Crashlytics::reportUncaughtExceptionsAsFatal() { return gFatal.load(); }

void Crashlytics::RecordFatal(const std::string& what) {
  std::string folder;
  {
    std::lock_guard lock(gMutex);
    folder = gCrashFolder;
  }
  // Still empty if CheckAndFixDependenciesAsync has not run; the record then goes to the working
  // directory.
  if (folder.empty()) folder = ".";
  AppendLine(folder + "/crashes.jsonl", Dump(Json{{"time", NowMs()}, {"fatal", true}, {"what", what}}));
}

std::string Analytics::EventFilePath() { return engine::Application::persistentDataPath() + "/analytics.jsonl"; }

void Analytics::LogEvent(const std::string& name) { LogEvent(name, Json::object()); }

void Analytics::LogEvent(const std::string& name, const nlohmann::json& parameters) {
  Json params = parameters.is_object() ? parameters : Json::object();
  Json line{{"time", NowMs()}, {"event", name}, {"params", params}};
  std::string text = Dump(line);
  if (engine::World::Current()) {  // no data folder without a running world: the log only
    std::lock_guard lock(gMutex);
    AppendLine(EventFilePath(), text);
  }
  engine::Log::Info(params.empty() ? "Analytics event: " + name : "Analytics event: " + name + " " + Dump(params));
}

}  // namespace sdk::analytics
