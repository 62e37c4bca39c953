#pragma once
// A launch with the game's assets and settings, ads tuned to answer within a
// few frames, a UTC clock that follows the frames (plus jumps the test makes),
// and a profile. Ads close by themselves: rewarded ads grant after 1 s, every
// ad closes after 2 s.

#include <chrono>
#include <functional>

#include "ads/AdsManager.h"
#include "ads/IPInfo.h"
#include "ads/SecondaryAdsManager.h"
#include "ads/StartHooks.h"
#include "core/Player.h"
#include "engine/Clock.h"
#include "engine/Settings.h"
#include "sdk/AdScreen.h"
#include "sdk/Analytics.h"
#include "tests/core/CoreFixture.h"

class AdsFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    GameStartHooks::NewLaunch();
    for (const char* net : {"primary", "secondary"}) {
      std::string n = std::string("ads.") + net + ".";
      engine::Settings::Set(n + "fillRate", 1);
      engine::Settings::Set(n + "loadDelayFrames", 1);
    }
    // No app-open ad unless a test asks for one: it would show right after the start.
    engine::Settings::Set("ads.primary.appOpen.fillRate", 0);
    engine::Settings::Set("ads.primary.initDelayFrames", 0);
    engine::Settings::Set("ads.overlay.rewardSeconds", 1);
    engine::Settings::Set("ads.overlay.autoCloseSeconds", 2);
    engine::Settings::Set("consent.updateDelayFrames", 1);
    engine::Settings::Set("consent.formDelayFrames", 1);
    engine::Settings::Set("review.delayFrames", 1);
    engine::Settings::Set("regionLookup.host", "");
    engine::Clock::SetSource([this] {
      double frames = world ? world->unscaledTime() : 0;
      return engine::Clock::TimePoint(std::chrono::hours(24 * 365 * 54)) + skipped +
             std::chrono::duration_cast<Duration>(std::chrono::duration<double>(frames));
    });
  }
  void TearDown() override {
    GameStartHooks::NewLaunch();
    sdk::analytics::App::Reset();
    CoreFixture::TearDown();
  }

  using Duration = engine::Clock::TimePoint::duration;
  // Moves the UTC clock on without stepping frames.
  void Skip(double seconds) { skipped += std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)); }
  void SkipTo(engine::Clock::TimePoint t) { skipped += t - engine::Clock::UtcNow(); }
  Player* SpawnProfile() {
    Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]}])");
    return Player::instance.get();
  }
  // Starts the primary network and waits for its interstitial and rewarded ads.
  void StartPrimary(bool withRewarded = true) {
    AdsManager::Init();
    ASSERT_TRUE(world->StepUntil(
        [&] {
          return AdsManager::isInitialized && AdsManager::intersitial->interstitialAd &&
                 (!withRewarded || AdsManager::rewardedAd->rewardedAd);
        },
        30));
  }
  bool WaitForAdToClose(int frames = 300) {
    return world->StepUntil([] { return !sdk::AdScreen::showing(); }, frames) && (world->StepFrames(1), true);
  }

  Duration skipped{0};
};
