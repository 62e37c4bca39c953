#pragma once
// One ad on screen pays one reward: a rewarded request that comes while an ad
// of its network is on screen is refused, its reward never runs, and both
// networks say so with the same log line.

#include "engine/Log.h"

inline void LogRewardRefusedWhileShowing() {
  engine::Log::Warning("Rewarded ad: another ad is on screen; this request is refused and pays nothing.");
}
