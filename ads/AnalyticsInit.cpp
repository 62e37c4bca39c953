/*
 * Starts analytics and crash reporting once the SDK's dependency check has answered; any status
 * but Available ends the start with a logged error.
 */
#include "ads/AnalyticsInit.h"

#include "engine/Log.h"
#include "sdk/Analytics.h"

using namespace sdk::analytics;

void AnalyticsInit::Init() {
  App::CheckAndFixDependenciesAsync([](DependencyStatus status) {
    if (status != DependencyStatus::Available) {
      engine::Log::Error(std::string("Could not resolve all analytics dependencies: ") + ToString(status));
      return;
    }
    App::DefaultInstance();
    Crashlytics::SetReportUncaughtExceptionsAsFatal(true);
    engine::Log::Info("Analytics ready, crash reporting on");
  });
}
