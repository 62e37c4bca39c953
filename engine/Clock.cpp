/*
 * Gives UTC and local readings from the system clock, or from a replacement source and a fixed
 * offset, with one mutex guarding both replacements.
 */
#include "engine/Clock.h"

#include <ctime>
#include <mutex>
#include <optional>

namespace engine {

namespace {
std::mutex m;
std::function<Clock::TimePoint()> source;
std::optional<long> fixedOffset;
}  // namespace

Clock::TimePoint Clock::UtcNow() {
  std::lock_guard lock(m);
  // The source runs while the mutex is held, so it must not call back into Clock.
  return source ? source() : std::chrono::system_clock::now();
}

Clock::TimePoint Clock::LocalNow() {
  // Must come before the lock below: UtcNow takes the same mutex, which is not recursive.
  TimePoint now = UtcNow();
  long offset = 0;
  {
    std::lock_guard lock(m);
    if (fixedOffset) {
      offset = *fixedOffset;
    } else {
      std::time_t t = std::chrono::system_clock::to_time_t(now);
      std::tm local{};
      localtime_r(&t, &local);
      // Seconds east of UTC at that moment, daylight saving included: 3600 turns 12:00 UTC into
      // 13:00.
      offset = local.tm_gmtoff;
    }
  }
  return now + std::chrono::seconds(offset);
}

void Clock::SetSource(std::function<TimePoint()> s) {
  std::lock_guard lock(m);
  source = std::move(s);
}

void Clock::SetLocalOffsetForTests(long seconds) {
  std::lock_guard lock(m);
  fixedOffset = seconds;
}

void Clock::Reset() {
  std::lock_guard lock(m);
  source = nullptr;
  fixedOffset.reset();
}

}  // namespace engine
