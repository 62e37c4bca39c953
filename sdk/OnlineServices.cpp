#include "sdk/OnlineServices.h"

#include <memory>

#include "engine/Application.h"
#include "engine/Settings.h"

namespace sdk {

namespace {
bool gInitialized = false;
std::string gEnvironment;

// Posts the answer after the given number of frames.
void Answer(int framesLeft, std::shared_ptr<std::function<void()>> answer) {
  engine::MainThread::Post([framesLeft, answer] {
    if (framesLeft > 0) {
      Answer(framesLeft - 1, answer);
    } else {
      (*answer)();
    }
  });
}
}  // namespace

void OnlineServices::InitializeAsync(const std::string& environmentName, std::function<void(bool, std::string)> done) {
  bool fail = engine::Settings::GetBool("onlineServices.fail", false);
  int delay = engine::Settings::GetInt("onlineServices.delayFrames", 0);
  auto answer = std::make_shared<std::function<void()>>([=] {
    if (fail) {
      gInitialized = false;
      if (done) done(false, "online services are unavailable");
      return;
    }
    gInitialized = true;
    gEnvironment = environmentName;
    if (done) done(true, "");
  });
  Answer(delay, answer);
}

bool OnlineServices::initialized() { return gInitialized; }
const std::string& OnlineServices::environment() { return gEnvironment; }

}  // namespace sdk
