#pragma once
// Keeps a headless run to the wall clock: every frame ends no sooner than one
// frame period after the one before, so game-time timers (portal blocks,
// rejoin attempts, ping checks) run as fast as the server's real-time ones.

#include <functional>

class FramePacer {
 public:
  using Clock = std::function<double()>;      // seconds on a steady clock
  using Sleep = std::function<void(double)>;  // waits that many seconds

  // A pacer on the steady clock and the thread's sleep.
  explicit FramePacer(double periodSeconds);
  FramePacer(double periodSeconds, Clock clock, Sleep sleep);

  // Called after each frame: waits for the frame's deadline. A run that falls
  // far behind (a long scene load) starts a new schedule instead of rushing
  // through the frames it missed.
  void EndFrame();

  // Lag past which the schedule starts afresh.
  static constexpr double MaxLagSeconds = 0.25;

 private:
  double period_;
  Clock clock_;
  Sleep sleep_;
  bool started_ = false;
  double next_ = 0;
};
