/*
 * Steps the primary network's ad calls through real frames and checks what the caller gets back:
 * when a break's continuation runs, when a reward is paid, and what becomes of the time scale, the
 * gap between ads and the reloads. A test sets fill rates and delays first and then starts the
 * network, through StartPrimary or Init, because the first loads begin there. Callbacks count into
 * locals, which are compared while the ad is up and again after it has closed. Where one test
 * covers several launches, NewLaunch separates its cases.
 */
#include <gtest/gtest.h>

#include "sdk/PrimaryAds.h"
#include "tests/ads/AdsFixture.h"

using sdk::AdScreen;

namespace {

class AdsManagerTest : public AdsFixture {};

TEST_F(AdsManagerTest, BeforeTheStartBreaksRunAtOnceAndRewardsNever) {
  int continued = 0, rewarded = 0;
  AdsManager::ShowInterstitialVideo([&] { ++continued; });
  AdsManager::ShowRewardedVideo([&] { ++rewarded; });
  // 200 frames give a postponed reward time to arrive, so the 0 below means dropped and not merely
  // delayed.
  world->StepFrames(200);
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(rewarded, 0);

  // Started, the SDK not yet answered: breaks at once, a reward is dropped and a rewarded load starts.
  engine::Settings::Set("ads.primary.initDelayFrames", 50);
  // The SDK's answer is 50 frames away and no frame is stepped before the next checks, so both
  // calls meet a network that is started but not ready.
  AdsManager::Init();
  AdsManager::ShowInterstitialVideo([&] { ++continued; });
  AdsManager::ShowRewardedVideo([&] { ++rewarded; });
  EXPECT_EQ(continued, 2);
  EXPECT_TRUE(log->Contains("Interstitial ad is not ready yet.", engine::LogLevel::Error));
  EXPECT_EQ(sdk::primary::PrimaryStats::loadRequests("rewarded"), 1);
  // Runs well past the 50 frame start: an ad that loads late must not pay for the earlier request.
  world->StepFrames(200);
  EXPECT_EQ(rewarded, 0);
}

TEST_F(AdsManagerTest, TheInterstitialGapIsSeventySecondsFromTheLastRequest) {
  StartPrimary();
  int continued = 0;
  // Taken before the call, because the gap counts from the request. Counting from the close would
  // add the ad's own 2 s and shift the limits below.
  auto requested = engine::Clock::UtcNow();
  AdsManager::ShowInterstitialVideo([&] { ++continued; });
  EXPECT_TRUE(AdScreen::showing());  // the first break shows at once
  EXPECT_EQ(continued, 0);
  ASSERT_TRUE(WaitForAdToClose());
  EXPECT_EQ(continued, 1);  // after the close
  world->StepFrames(3);     // the reload
  ASSERT_TRUE(AdsManager::intersitial->interstitialAd);

  // 30 s after the request: at once, no ad. Exactly 70 s after it: the gate is open.
  SkipTo(requested + std::chrono::seconds(30));
  AdsManager::ShowInterstitialVideo([&] { ++continued; });
  EXPECT_EQ(continued, 2);
  EXPECT_FALSE(AdScreen::showing());
  // One millisecond short of the gap is still closed, while exactly 70 s is open, so the
  // comparison includes its limit. The secondary network's five minute gap does not.
  SkipTo(requested + std::chrono::seconds(70) - std::chrono::milliseconds(1));
  EXPECT_FALSE(AdsManager::CanShowInterstitial());
  SkipTo(requested + std::chrono::seconds(70));
  AdsManager::ShowInterstitialVideo([&] { ++continued; });
  EXPECT_TRUE(AdScreen::showing());
  // Still 2, since this break got an ad and its continuation waits for the close.
  EXPECT_EQ(continued, 2);
}

TEST_F(AdsManagerTest, AFailedShowRunsNoContinuationAndSpendsTheGap) {
  engine::Settings::Set("ads.primary.interstitial.failToShow", true);
  StartPrimary(false);
  int continued = 0;
  AdsManager::ShowInterstitialVideo([&] { ++continued; });
  world->StepFrames(300);
  EXPECT_EQ(continued, 0);
  // A single failed show leaves two lines with this text, so the count is 2 for one attempt.
  EXPECT_EQ(log->Count("Interstitial ad failed to open full screen content with error : "), 2);
  // One load from the start and one after the failure.
  EXPECT_EQ(sdk::primary::PrimaryStats::loadRequests("interstitial"), 2);  // reloaded
  // Twenty seconds plus the stepped frames stay inside the 70 s gap. Were the gate open, the
  // reloaded ad would fail too and the count would stay 0; the 1 shows that the failed attempt
  // used up the gap.
  Skip(20);
  AdsManager::ShowInterstitialVideo([&] { ++continued; });
  EXPECT_EQ(continued, 1);
}

TEST_F(AdsManagerTest, ABreakWhileLoadingRunsAtOnceAndStartsAnotherLoad) {
  engine::Settings::Set("ads.primary.interstitial.loadDelayFrames", 100);
  AdsManager::Init();
  ASSERT_TRUE(world->StepUntil([] { return AdsManager::isInitialized; }, 10));
  int continued = 0;
  AdsManager::ShowInterstitialVideo([&] { ++continued; });
  EXPECT_EQ(continued, 1);
  // The start's load, still 100 frames from its answer, plus the one this break asked for.
  EXPECT_EQ(sdk::primary::PrimaryStats::loadRequests("interstitial"), 2);
}

TEST_F(AdsManagerTest, TheTimeScaleComesBackBeforeTheContinuation) {
  struct Case {
    const char* name;
    bool continuationSetsOne;
    float expected;
  };
  for (Case c : {Case{"continuation sets 1", true, 1}, Case{"continuation leaves it", false, 0}}) {
    SCOPED_TRACE(c.name);
    GameStartHooks::NewLaunch();
    StartPrimary(false);
    world->SetTimeScale(0);
    // No time scale used here is negative, so a continuation that never ran fails the check below.
    float seenByContinuation = -1;
    AdsManager::ShowInterstitialVideo([&] {
      seenByContinuation = world->timeScale();
      if (c.continuationSetsOne) world->SetTimeScale(1);
    });
    // The scale was 0 at the request. The continuation must see that 0 and not 0.5, so the old
    // value goes back first; a 1 set by the continuation must then survive, so nothing may restore
    // the scale after it.
    world->SetTimeScale(0.5f);  // whatever the ad did meanwhile
    ASSERT_TRUE(WaitForAdToClose());
    EXPECT_EQ(seenByContinuation, 0);
    EXPECT_EQ(world->timeScale(), c.expected);
    world->SetTimeScale(1);
    // Longer than the 70 s gap, so this case's request cannot hold back the next case's ad.
    Skip(100);
  }
}

TEST_F(AdsManagerTest, RewardedAdsPayOnCloseWithTheInterstitialStandingIn) {
  struct Case {
    const char* name;
    bool rewardedLoaded, interstitialLoaded, closeEarly;
    int paid;
    bool adShown;
  };
  for (Case c : {Case{"rewarded closed early", true, true, true, 1, true},
                 Case{"no rewarded, interstitial stands in", false, true, false, 1, true},
                 Case{"neither loaded", false, false, false, 0, false}}) {
    SCOPED_TRACE(c.name);
    GameStartHooks::NewLaunch();
    log->Clear();
    // Has to be set before Init, whose loads use these rates.
    engine::Settings::Set("ads.primary.rewarded.fillRate", c.rewardedLoaded ? 1 : 0);
    engine::Settings::Set("ads.primary.interstitial.fillRate", c.interstitialLoaded ? 1 : 0);
    AdsManager::Init();
    world->StepFrames(10);
    int loadsBefore = sdk::primary::PrimaryStats::loadRequests("rewarded");
    int paid = 0;
    AdsManager::ShowRewardedVideo([&] { ++paid; });
    EXPECT_EQ(AdScreen::showing(), c.adShown);
    if (c.closeEarly) {
      // Five frames fall short of the 1 s grant, yet the close pays: on this network the reward
      // hangs on the close, not on the countdown.
      world->StepFrames(5);
      ASSERT_TRUE(AdScreen::Close());
      world->StepFrames(1);
      EXPECT_EQ(paid, 1);
      // Then the interstitial, outside the pacing.
      EXPECT_TRUE(AdScreen::showing());
      EXPECT_TRUE(log->Contains("Showing interstitial ad."));
    }
    // Lets the interstitial that followed run out as well; its close must not pay a second time.
    world->StepFrames(400);
    EXPECT_EQ(paid, c.paid);
    if (!c.adShown) {
      EXPECT_TRUE(log->Contains("Interstitial ad is not ready yet.", engine::LogLevel::Error));
      EXPECT_EQ(sdk::primary::PrimaryStats::loadRequests("rewarded"), loadsBefore + 1);
    }
  }
}

TEST_F(AdsManagerTest, AppOpenAdsFollowTheBackgroundGap) {
  engine::Settings::Set("ads.primary.appOpen.fillRate", 1);
  AdsManager::Init();
  // The first app-open ad shows as soon as it has loaded.
  ASSERT_TRUE(world->StepUntil([] { return AdScreen::showing(); }, 10));
  world->StepFrames(1);
  EXPECT_TRUE(log->Contains("Displayed app open ad"));
  ASSERT_TRUE(WaitForAdToClose());
  world->StepFrames(3);
  ASSERT_TRUE(AdsManager::appOpen->IsAdAvailable());

  struct Case {
    double away;
    bool shows;
  };
  // Both absences use the same loaded ad: 5 s away leaves it unshown, so it is still there for the
  // 12 s case.
  for (Case c : {Case{5, false}, Case{12, true}}) {
    SCOPED_TRACE(c.away);
    world->SetTimeScale(0);  // paused when the player left
    world->SetApplicationPaused(true);
    // Moves the clock without a frame, so the time away is measured in UTC and not in frames.
    Skip(c.away);
    world->SetApplicationPaused(false);
    EXPECT_EQ(AdScreen::showing(), c.shows);
    if (c.shows) {
      ASSERT_TRUE(WaitForAdToClose());
      // Unlike an interstitial, which puts back the scale it found, an app-open ad leaves 1 even
      // though the game was paused at 0.
      EXPECT_EQ(world->timeScale(), 1);  // whatever it was before
    }
    world->SetTimeScale(1);
    world->StepFrames(3);
  }
  EXPECT_TRUE(log->Contains("App State changed to : Background"));
  EXPECT_TRUE(log->Contains("App State changed to : Foreground"));
}

TEST_F(AdsManagerTest, InitFourTimesStartsOnce) {
  for (int i = 0; i < 4; ++i) AdsManager::Init();
  world->StepFrames(5);
  EXPECT_EQ(sdk::primary::MobileAds::initializeCalls(), 1);
  EXPECT_EQ(sdk::primary::AppStateEventNotifier::subscriberCount(), 1);
  EXPECT_EQ(sdk::primary::PrimaryStats::loadRequests("interstitial"), 1);
}

}  // namespace
