// One ad on screen pays one reward: a second rewarded request while an ad
// shows is refused (and logged), on the secondary network, on the primary
// network's rewarded ad and on the interstitial standing in for it. Once the
// ad has gone, the next request is served as usual.
#include <gtest/gtest.h>

#include "tests/ads/AdsFixture.h"

namespace {

class RewardPaidOnceTest : public AdsFixture {};

TEST_F(RewardPaidOnceTest, ASecondRequestWhileTheAdShowsIsRefused) {
  struct Case {
    const char* name;
    bool primary;
    bool rewardedLoaded;  // primary: else the interstitial stands in
  };
  for (Case c : {Case{"secondary network", false, true}, Case{"primary rewarded ad", true, true},
                 Case{"primary, interstitial standing in", true, false}}) {
    SCOPED_TRACE(c.name);
    GameStartHooks::NewLaunch();
    log->Clear();
    engine::Settings::Set("ads.primary.rewarded.fillRate", c.rewardedLoaded ? 1 : 0);
    IPInfo::CanShowPrimary = c.primary;
    auto request = [&](std::function<void()> reward) {
      if (c.primary) {
        AdsManager::ShowRewardedVideo(std::move(reward));
      } else {
        SecondaryAdsManager::ShowRewarded(std::move(reward));
      }
    };
    if (c.primary) {
      StartPrimary(c.rewardedLoaded);
    } else {
      SecondaryAdsManager::Init();
      ASSERT_TRUE(world->StepUntil([] { return SecondaryAdsManager::CanShowRewarded(); }, 10));
    }

    int first = 0, second = 0;
    request([&] { ++first; });
    ASSERT_TRUE(sdk::AdScreen::showing());
    request([&] { ++second; });  // in the same frame
    world->StepFrames(10);
    request([&] { ++second; });  // with the ad plainly on screen
    ASSERT_TRUE(world->StepUntil([] { return !sdk::AdScreen::showing(); }, 400));
    world->StepFrames(5);
    // The primary rewarded ad is followed by an interstitial: let it close too.
    ASSERT_TRUE(world->StepUntil([] { return !sdk::AdScreen::showing(); }, 400));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    const char* refused = "Rewarded ad: another ad is on screen; this request is refused and pays nothing.";
    EXPECT_EQ(log->Count(refused), 2);
    EXPECT_TRUE(log->Contains(refused, engine::LogLevel::Warning));

    // The next ad pays its own reward once.
    world->StepFrames(10);
    int third = 0;
    request([&] { ++third; });
    ASSERT_TRUE(world->StepUntil([] { return !sdk::AdScreen::showing(); }, 400));
    world->StepFrames(5);
    ASSERT_TRUE(world->StepUntil([] { return !sdk::AdScreen::showing(); }, 400));
    EXPECT_EQ(third, 1);
    EXPECT_EQ(first, 1);
  }
}

}  // namespace
