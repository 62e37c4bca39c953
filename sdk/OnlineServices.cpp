/*
 * Simulates starting online services: the outcome and the delay are read from settings at the
 * call, and the scheduled answer records the result for the two getters.
 */
#include "sdk/OnlineServices.h"

#include "sdk/SdkScheduler.h"
#include "engine/Settings.h"

namespace sdk {

namespace {
bool gInitialized = false;
std::string gEnvironment;

}  // namespace

void OnlineServices::InitializeAsync(const std::string& environmentName, std::function<void(bool, std::string)> done) {
  bool fail = engine::Settings::GetBool("onlineServices.fail", false);
  int delay = engine::Settings::GetInt("onlineServices.delayFrames", 0);
  // Captures by value because the job outlives this call. A failed answer clears the flag but
  // keeps the environment name of an earlier success.
  auto answer = [=] {
    if (fail) {
      gInitialized = false;
      if (done) done(false, "online services are unavailable");
      return;
    }
    gInitialized = true;
    gEnvironment = environmentName;
    if (done) done(true, "");
  };
  // The answer comes on the main thread, on a later frame.
  RunAfterFrames(delay, answer);
}

bool OnlineServices::initialized() { return gInitialized; }
const std::string& OnlineServices::environment() { return gEnvironment; }

}  // namespace sdk
