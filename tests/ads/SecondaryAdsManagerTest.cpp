/*
 * Checks the secondary network's rules, which differ from the primary's: a rewarded request with
 * no ad loaded pays at once, a loaded ad pays when the SDK grants the reward, and the gap between
 * interstitials is five minutes. Most tests start from Init with one frame load delays, then
 * compare callback counts while the ad is showing and after it has closed. The gap is tested by
 * moving the UTC clock to exact offsets from the first request.
 */
#include <gtest/gtest.h>

#include "tests/ads/AdsFixture.h"

using sdk::AdScreen;
using namespace std::chrono_literals;

namespace {

class SecondaryAdsManagerTest : public AdsFixture {
 protected:
  // Waits until both kinds can show. A failed ASSERT in a helper returns from the helper alone, so
  // the test body would still go on.
  void Start() {
    SecondaryAdsManager::Init();
    ASSERT_TRUE(world->StepUntil(
        [] { return SecondaryAdsManager::CanShowInterstitial() && SecondaryAdsManager::CanShowRewarded(); }, 10));
  }
};

TEST_F(SecondaryAdsManagerTest, WithNothingLoadedEverythingRunsAtOnce) {
  int continued = 0, rewarded = 0;
  SecondaryAdsManager::ShowInterstitial([&] { ++continued; });  // before the start
  SecondaryAdsManager::ShowRewarded([&] { ++rewarded; });
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(rewarded, 1);

  SecondaryAdsManager::Init();  // loads under way
  // Read after Init and compared below: a break that had no ad to show must not use up the gap.
  auto gap = SecondaryAdsManager::lastInterstitialShow;
  SecondaryAdsManager::ShowInterstitial([&] { ++continued; });
  SecondaryAdsManager::ShowRewarded([&] { ++rewarded; });
  EXPECT_EQ(continued, 2);
  EXPECT_EQ(rewarded, 2);
  EXPECT_EQ(SecondaryAdsManager::lastInterstitialShow, gap);
  EXPECT_FALSE(AdScreen::showing());
}

TEST_F(SecondaryAdsManagerTest, TheInterstitialGapIsStrictlyFiveMinutes) {
  Start();
  int continued = 0;
  auto requested = engine::Clock::UtcNow();
  SecondaryAdsManager::ShowInterstitial([&] { ++continued; });
  EXPECT_TRUE(AdScreen::showing());
  // 30 frames end before the ad's 2 s are up, so the continuation is still waiting.
  world->StepFrames(30);
  EXPECT_EQ(continued, 0);  // only on dismissal
  ASSERT_TRUE(WaitForAdToClose());
  EXPECT_EQ(continued, 1);
  world->StepFrames(3);  // the reload has delivered

  // At exactly five minutes the gate is still closed and the break continues without an ad; one
  // millisecond later it opens.
  SkipTo(requested + 5min);
  SecondaryAdsManager::ShowInterstitial([&] { ++continued; });
  EXPECT_EQ(continued, 2);
  EXPECT_FALSE(AdScreen::showing());
  SkipTo(requested + 5min + 1ms);
  SecondaryAdsManager::ShowInterstitial([&] { ++continued; });
  EXPECT_TRUE(AdScreen::showing());
  EXPECT_EQ(continued, 2);
}

TEST_F(SecondaryAdsManagerTest, TheRewardComesWhenTheSdkGrantsIt) {
  Start();
  int rewarded = 0;
  SecondaryAdsManager::ShowRewarded([&] { ++rewarded; });
  ASSERT_TRUE(AdScreen::showing());
  // Ten frames are short of the 1 s grant, so this dismissal pays nothing, while the primary
  // network would pay on the close.
  world->StepFrames(10);
  ASSERT_TRUE(AdScreen::Close());  // dismissed before the grant
  world->StepFrames(5);
  EXPECT_EQ(rewarded, 0);

  // Waits for the replacement ad. With none loaded, ShowRewarded would pay at once and hide what
  // is tested here.
  ASSERT_TRUE(world->StepUntil([] { return SecondaryAdsManager::_rewarded->_rewarded != nullptr; }, 10));
  SecondaryAdsManager::ShowRewarded([&] { ++rewarded; });
  ASSERT_TRUE(world->StepUntil([&] { return rewarded == 1; }, 120));
  EXPECT_TRUE(AdScreen::showing());  // granted before the ad is dismissed
  // The dismissal after the grant must not pay again.
  ASSERT_TRUE(WaitForAdToClose());
  EXPECT_EQ(rewarded, 1);
}

TEST_F(SecondaryAdsManagerTest, AFailedFirstRewardedLoadPaysAtOnceForTheRestOfTheLaunch) {
  engine::Settings::Set("ads.secondary.rewarded.fillRate", 0);
  SecondaryAdsManager::Init();
  world->StepFrames(10);
  EXPECT_EQ(log->Count("SecondaryRewarded failed: "), 1);
  int rewarded = 0;
  for (int i = 0; i < 3; ++i) {
    SecondaryAdsManager::ShowRewarded([&] { ++rewarded; });
    // Leaves time for a retry to show up in the load count checked below.
    world->StepFrames(60);
  }
  EXPECT_EQ(rewarded, 3);
  EXPECT_EQ(sdk::secondary::SecondaryStats::loadRequests("rewarded"), 1);  // never retried
}

TEST_F(SecondaryAdsManagerTest, InitTwiceCreatesTheWrappersOnce) {
  SecondaryAdsManager::Init();
  // Kept to compare identity: a second Init that built a new wrapper would also load each format
  // again.
  auto first = SecondaryAdsManager::_interstitial;
  SecondaryAdsManager::Init();
  EXPECT_EQ(SecondaryAdsManager::_interstitial, first);
  for (const char* format : {"interstitial", "appOpen", "rewarded"})
    EXPECT_EQ(sdk::secondary::SecondaryStats::loadRequests(format), 1) << format;
}

}  // namespace
