/*
 * Plays a rewarded ad from the network that IPInfo::CanShowPrimary selects and hands it GiveReward
 * as the callback, so pressing the button alone pays nothing.
 */
#include "ads/RewardButton.h"

#include "ads/AdsHooks.h"
#include "ads/AdsManager.h"
#include "ads/IPInfo.h"
#include "ads/SecondaryAdsManager.h"
#include "core/Gains.h"
#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Reflection.h"

ENGINE_COMPONENT(RewardButton) { METHOD(ShowRewardAd); }

void RewardButton::ShowRewardAd() {
  if (IPInfo::CanShowPrimary) {
    AdsManager::ShowRewardedVideo(&RewardButton::GiveReward);
  } else {
    SecondaryAdsManager::ShowRewarded(&RewardButton::GiveReward);
  }
}

void RewardButton::GiveReward() {
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error(">>> Reward: no player profile, the coins cannot be paid");
    return;
  }
  Gains::AddCapped(player->data.playerData.cash, kRewardCoins);
  player->SaveAll();
  // The hook may be unset, and it comes last so that it sees the new balance.
  if (AdsHooks::UpdateAgentBank) AdsHooks::UpdateAgentBank();
}
