#pragma once
// The wall clock. Tests replace it to make time-of-day rules exact.

#include <chrono>
#include <functional>

namespace engine {

class Clock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  static TimePoint UtcNow();
  // The local clock reading, expressed on the same axis as UTC (no zone attached).
  static TimePoint LocalNow();
  // Replaces the UTC source; the local reading adds the machine's zone offset.
  static void SetSource(std::function<TimePoint()> source);
  // Fixes the local offset (seconds east of UTC); tests use 0.
  static void SetLocalOffsetForTests(long seconds);
  static void Reset();
};

}  // namespace engine
