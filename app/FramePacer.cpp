/*
 * Spaces frames by advancing a deadline one period at a time, so a short delay is made up by later
 * frames.
 */
#include "app/FramePacer.h"

#include <chrono>
#include <thread>

namespace {
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
void SleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }
}  // namespace

FramePacer::FramePacer(double periodSeconds) : FramePacer(periodSeconds, SteadySeconds, SleepSeconds) {}

FramePacer::FramePacer(double periodSeconds, Clock clock, Sleep sleep)
    : period_(periodSeconds), clock_(std::move(clock)), sleep_(std::move(sleep)) {}

void FramePacer::EndFrame() {
  double now = clock_();
  if (!started_) {
    started_ = true;
    next_ = now;
  }
  next_ += period_;
  if (next_ > now) {
    // With a period of 0.1, a first call at 5.0 sleeps until 5.1; a second at 5.15 sleeps only
    // until 5.2.
    sleep_(next_ - now);
  } else if (now - next_ > MaxLagSeconds) {
    next_ = now;
  }
}
