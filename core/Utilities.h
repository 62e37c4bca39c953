#pragma once
// Small static helpers: Unix seconds of a clock reading, a random element, and
// the microphone permission.

#include <chrono>
#include <stdexcept>
#include <vector>

#include "engine/Random.h"

struct DateTimeExtensions {
  // Whole seconds from 1970-01-01 00:00 to the reading, cut toward zero.
  static int UnixSeconds(std::chrono::system_clock::time_point moment);
};

struct ArrayExtensions {
  template <class T>
  static const T& GetRandom(const std::vector<T>& list) {
    if (list.empty()) throw std::out_of_range("GetRandom of an empty list");
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
  }
};

struct DevicePermissions {
  static constexpr const char* Microphone = "android.permission.RECORD_AUDIO";
  // On the desktop the microphone needs no run-time grant: it reports granted.
  static bool HasUserAuthorizedPermission(const char* permission);
  static void RequestMicrophonePermission();
};
