#pragma once
// The primary ad network: started once per launch by the consent flow; an
// interstitial break at most every 70 seconds, rewarded ads whose reward runs
// when the ad closes (a loaded interstitial stands in for a missing rewarded
// ad), and app-open ads on a return to the foreground at least 10 seconds
// after leaving, and once right after the start. Instants come from the UTC
// clock (engine::Clock). Main thread only.
//
// Ad units and the request keyword are settings: "ads.primary.interstitialPlacement",
// "ads.primary.rewardedPlacement", "ads.primary.appOpenPlacement",
// "ads.primary.bannerPlacement", "ads.primary.requestKeyword".

#include <functional>
#include <memory>

#include "ads/PrimaryAdWrappers.h"
#include "engine/Clock.h"
#include "sdk/PrimaryAds.h"

class AdsManager {
 public:
  static inline std::shared_ptr<PrimaryAdsInterstitial> intersitial;
  static inline std::shared_ptr<PrimaryAppOpen> appOpen;
  static inline std::shared_ptr<PrimaryRewardAds> rewardedAd;
  static inline std::shared_ptr<Banner> banner;
  static inline engine::Clock::TimePoint lastShowTime{};
  static inline engine::Clock::TimePoint appOpenShowTime{};
  static inline bool isInitialized = false;

  static constexpr int kInterstitialGapSeconds = 70;
  static constexpr int kAppOpenBackgroundSeconds = 10;

  static void Init();
  // The callback (may be empty) runs after the ad closes, or at once when no
  // ad may show. It does not run when a shown ad fails to open.
  static void ShowInterstitialVideo(std::function<void()> callback);
  // The callback is the reward: it runs when the rewarded ad (or the
  // interstitial standing in for it) closes; never when neither is loaded.
  static void ShowRewardedVideo(std::function<void()> callback);
  static void ShowAppOpenAd();
  static void OnAppStateChanged(sdk::primary::AppState state);
  static bool CanShowInterstitial();
  static bool CanShowAppOpen();

  // A fresh launch (tests): no wrappers, not started, no app-state subscription.
  static void Reset();

 private:
  static void OnSdkStarted(const sdk::primary::InitializationStatus& status);
  static inline bool started_ = false;
  static inline int appStateToken_ = 0;
};
