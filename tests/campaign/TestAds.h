#pragma once
// The two ad networks as the campaign's tests want them: loads answer within a
// frame, every ad closes by itself (a rewarded ad grants after 1 s, every ad
// closes after 2 s of frame time), no app-open ad, and a UTC clock that
// follows the frames plus the jumps a test makes (the networks pace their
// breaks by it). The fixture's fresh ad launch comes from CampaignWorld or the
// test's own set-up.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "ads/AdsManager.h"
#include "ads/IPInfo.h"
#include "ads/SecondaryAdsManager.h"
#include "engine/Clock.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "sdk/AdScreen.h"

class TestAds {
 public:
  using Duration = engine::Clock::TimePoint::duration;

  explicit TestAds(std::unique_ptr<engine::World>& world) : world_(world) {}

  void Configure() {
    for (const char* net : {"primary", "secondary"}) {
      std::string n = std::string("ads.") + net + ".";
      engine::Settings::Set(n + "fillRate", 1);
      engine::Settings::Set(n + "loadDelayFrames", 1);
    }
    engine::Settings::Set("ads.primary.appOpen.fillRate", 0);
    engine::Settings::Set("ads.primary.initDelayFrames", 0);
    engine::Settings::Set("ads.overlay.rewardSeconds", 1);
    engine::Settings::Set("ads.overlay.autoCloseSeconds", 2);
    engine::Clock::SetSource([this] {
      double seconds = world_ ? world_->unscaledTime() : 0;
      return engine::Clock::TimePoint(std::chrono::hours(24 * 365 * 54)) + skipped_ +
             std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
    });
  }

  // Moves the clock on without stepping frames (past the networks' pacing gaps).
  void Skip(double seconds) {
    skipped_ += std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
  }

  // Starts the primary network and waits for its interstitial (and rewarded) ad.
  ::testing::AssertionResult StartPrimary(bool withRewarded = true) {
    IPInfo::CanShowPrimary = true;
    AdsManager::Init();
    bool ready = world_->StepUntil(
        [&] {
          return AdsManager::isInitialized && AdsManager::intersitial && AdsManager::intersitial->interstitialAd &&
                 (!withRewarded || (AdsManager::rewardedAd && AdsManager::rewardedAd->rewardedAd));
        },
        30);
    return ready ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the primary ads did not load";
  }

  // The secondary network, its interstitial and rewarded ads loaded.
  ::testing::AssertionResult StartSecondary() {
    IPInfo::CanShowPrimary = false;
    SecondaryAdsManager::Init();
    bool ready = world_->StepUntil(
        [] { return SecondaryAdsManager::CanShowInterstitial() && SecondaryAdsManager::CanShowRewarded(); }, 30);
    return ready ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the secondary ads did not load";
  }

  // Steps until the ad on screen has closed, and one frame more.
  bool WaitForAdToClose(int frames = 400) {
    bool closed = world_->StepUntil([] { return !sdk::AdScreen::showing(); }, frames);
    world_->StepFrames(1);
    return closed;
  }

 private:
  std::unique_ptr<engine::World>& world_;
  Duration skipped_{0};
};
