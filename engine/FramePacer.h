#pragma once
// Keeps frames to the wall clock: every frame ends no sooner than one frame
// period after the one before. The wait sleeps to the deadline itself (an
// absolute timer on the steady clock), so a waiting frame costs no processor
// time and wakes within the timer's slack (tens of microseconds) of it.

#include <functional>

namespace engine {

class FramePacer {
 public:
  using Clock = std::function<double()>;            // seconds on a steady clock
  using SleepUntil = std::function<void(double)>;  // waits until the clock reads that

  // Lag past which a headless run's schedule starts afresh: a long scene load
  // is not followed by a rush through the frames it missed.
  static constexpr double MaxLagSeconds = 0.25;

  // A pacer on the steady clock and its absolute sleep. A frame that ends more
  // than maxLag behind its deadline starts a new schedule from its end; one
  // less behind is made up by the frames after it (0: every late frame starts
  // afresh, as a window does, so no two frames come back to back).
  explicit FramePacer(double periodSeconds, double maxLagSeconds = MaxLagSeconds);
  FramePacer(double periodSeconds, double maxLagSeconds, Clock clock, SleepUntil sleepUntil);

  // Called after each frame: waits for the frame's deadline.
  void EndFrame();
  // A new period (a changed frame-rate cap) starts a new schedule.
  void SetPeriod(double periodSeconds);
  double period() const { return period_; }

  static double SteadySeconds();
  static void SleepUntilSteady(double seconds);

 private:
  double period_;
  double maxLag_;
  Clock clock_;
  SleepUntil sleepUntil_;
  bool started_ = false;
  double next_ = 0;
};

}  // namespace engine
