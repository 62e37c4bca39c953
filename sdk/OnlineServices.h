#pragma once
// Stand-in for the engine's online-services start. It answers on the main
// thread, on a later frame; the settings "onlineServices.fail" (bool) and
// "onlineServices.delayFrames" (int) make it fail or answer late.

#include <functional>
#include <string>

namespace sdk {

class OnlineServices {
 public:
  // done(ok, error) runs on the main thread.
  static void InitializeAsync(const std::string& environmentName, std::function<void(bool, std::string)> done);
  static bool initialized();
  static const std::string& environment();
};

}  // namespace sdk
