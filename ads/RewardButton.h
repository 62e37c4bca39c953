#pragma once
// A menu button that plays a rewarded ad of the network the region selects and
// pays 200 coins when the network runs the reward.

#include "engine/Component.h"

class RewardButton : public engine::Component {
 public:
  static constexpr int kRewardCoins = 200;

  // Button entry point.
  void ShowRewardAd();
  // The reward: 200 coins, saved at once, the Agent menu's labels refreshed.
  static void GiveReward();
};
