#pragma once
// How the SDK stand-ins answer: every completion and event reaches the game on
// the main thread, a number of frames after the call that caused it, so the
// headless engine stays deterministic. Main thread only.

#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace sdk {

// Runs the job on the main thread at the start of a later frame: 0 the next
// one, n that many frames after it. Without a running world the job is
// dropped: there is no main thread to answer on.
void RunAfterFrames(int frames, std::function<void()> job);

// The stand-ins' own random source (fill decisions), so ads never change the
// game's draws. Seeded from the setting "ads.seed" (default 1) at the first
// use and again by ResetRandom().
std::mt19937& SdkRandom();
void ResetRandom();

// How one ad format of one network behaves, read from the settings
// "ads.<network>.<format>.<key>", else "ads.<network>.<key>", else the default:
//   fillRate (0..1, default 1), loadDelayFrames (default 2), failToShow (false),
//   expireSeconds (0 = never; unscaled seconds after the load).
struct AdBehaviour {
  float fillRate = 1;
  int loadDelayFrames = 2;
  bool failToShow = false;
  float expireSeconds = 0;
};
AdBehaviour ReadAdBehaviour(std::string_view network, std::string_view format);
// True with probability fillRate (no draw for 0 or 1).
bool DrawFill(float fillRate);

}  // namespace sdk
