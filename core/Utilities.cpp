/*
 * Turns clock readings into whole Unix seconds and answers microphone permission queries on the
 * desktop.
 */
#include "core/Utilities.h"

#include <string>

#include "engine/Log.h"

int DateTimeExtensions::UnixSeconds(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  auto ns = duration_cast<nanoseconds>(moment.time_since_epoch()).count();
  // For example, 1.9 s gives 1 and -1.9 s gives -1, not -2.
  return static_cast<int>(ns / 1000000000LL);  // integer division truncates toward zero
}

bool DevicePermissions::HasUserAuthorizedPermission(const char* permission) {
  // The std::string makes this compare text rather than addresses; permission must not be null.
  return std::string(permission) == Microphone;
}

void DevicePermissions::RequestMicrophonePermission() {
  if (!HasUserAuthorizedPermission(Microphone)) engine::Log::Info(std::string("Requesting permission ") + Microphone);
}
