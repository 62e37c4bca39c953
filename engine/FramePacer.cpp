/*
 * Holds a running deadline on an injected clock and sleeps out whatever is left of each frame.
 * EndFrame moves the deadline on from the previous deadline, not from the wake-up, so small
 * oversleeps do not add up.
 */
#include "engine/FramePacer.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>

namespace engine {

double FramePacer::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void FramePacer::SleepUntilSteady(double seconds) {
  // The steady clock is CLOCK_MONOTONIC; one absolute sleep, resumed after a signal.
  timespec due;
  double whole = std::floor(seconds);
  due.tv_sec = static_cast<time_t>(whole);
  due.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
  if (due.tv_nsec >= 1000000000L) {
    due.tv_sec += 1;
    due.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
}

FramePacer::FramePacer(double periodSeconds, double maxLagSeconds)
    : FramePacer(periodSeconds, maxLagSeconds, SteadySeconds, SleepUntilSteady) {}

FramePacer::FramePacer(double periodSeconds, double maxLagSeconds, Clock clock, SleepUntil sleepUntil)
    : period_(periodSeconds), maxLag_(maxLagSeconds), clock_(std::move(clock)), sleepUntil_(std::move(sleepUntil)) {}

void FramePacer::SetPeriod(double periodSeconds) {
  if (periodSeconds == period_) return;
  period_ = periodSeconds;
  started_ = false;
}

void FramePacer::EndFrame() {
  double now = clock_();
  if (!started_) {
    started_ = true;
    next_ = now;
  }
  next_ += period_;
  // With a period of 0.02 and a lag limit of 0.25, a frame 0.1 past its deadline skips the sleep
  // and keeps the schedule, while one 0.3 past it restarts the schedule from now.
  if (next_ > now) {
    sleepUntil_(next_);
  } else if (now - next_ > maxLag_) {
    next_ = now;
  }
}

}  // namespace engine
