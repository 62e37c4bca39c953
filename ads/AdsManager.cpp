/*
 * Starts the primary network's SDK and decides when its interstitial, rewarded and app-open
 * wrappers may show an ad. Init builds the wrappers; the SDK's answer in OnSdkStarted then sets
 * isInitialized and starts the first loads. Ad breaks and app-open shows are gated by two
 * instants, lastShowTime and appOpenShowTime, which hold the earliest moment of the next show.
 * Rewarded requests pass neither gate and depend on which ad is loaded.
 */
#include "ads/AdsManager.h"

#include "ads/RewardRefusal.h"
#include "engine/Log.h"
#include "engine/Settings.h"

using namespace std::chrono_literals;
using sdk::primary::AppState;

void AdsManager::Init() {
  // Once per launch, also while the SDK has not yet answered.
  if (started_) return;
  started_ = true;
  engine::Log::Info("Primary ad network: Init called");
  // The wrappers must exist before Initialize is called, because OnSdkStarted loads through them
  // and skips a null one.
  intersitial = std::make_shared<PrimaryAdsInterstitial>(
      engine::Settings::GetString("ads.primary.interstitialPlacement", "primary-interstitial"));
  appOpen = std::make_shared<PrimaryAppOpen>(
      engine::Settings::GetString("ads.primary.appOpenPlacement", "primary-app-open"));
  rewardedAd = std::make_shared<PrimaryRewardAds>(
      engine::Settings::GetString("ads.primary.rewardedPlacement", "primary-rewarded"));
  banner = std::make_shared<Banner>(engine::Settings::GetString("ads.primary.bannerPlacement", "primary-banner"));
  auto now = engine::Clock::UtcNow();
  // Both instants start in the past, so neither gate holds back the first ad of a launch.
  appOpenShowTime = now - 15s;
  lastShowTime = now - std::chrono::seconds(kInterstitialGapSeconds);
  sdk::primary::MobileAds::Initialize(&AdsManager::OnSdkStarted);
  appStateToken_ = sdk::primary::AppStateEventNotifier::Subscribe(&AdsManager::OnAppStateChanged);
}

void AdsManager::OnSdkStarted(const sdk::primary::InitializationStatus& status) {
  if (!started_) return;  // a start of an earlier launch (tests)
  engine::Log::Info("Primary ad network initialized: " + status.ToString());
  isInitialized = true;
  if (intersitial) intersitial->LoadInterstitialAd();
  if (appOpen) {
    // Set before the request, because the load's completion reads it to show this first ad at
    // once.
    appOpen->firstLoad = true;
    appOpen->RequestAppOpen();
  }
  if (rewardedAd) rewardedAd->LoadRewardedAd();
}

bool AdsManager::CanShowInterstitial() {
  return isInitialized && engine::Clock::UtcNow() >= lastShowTime && intersitial != nullptr;
}

bool AdsManager::CanShowAppOpen() {
  return isInitialized && engine::Clock::UtcNow() >= appOpenShowTime && appOpen != nullptr;
}

// A break at 12:00:00 moves the gate to 12:01:10, so a call at 12:01:09 shows nothing and just
// runs its callback.
void AdsManager::ShowInterstitialVideo(std::function<void()> callback) {
  if (!CanShowInterstitial()) {
    if (callback) callback();
    return;
  }
  // The gap is spent whether or not an ad then shows.
  lastShowTime = engine::Clock::UtcNow() + std::chrono::seconds(kInterstitialGapSeconds);
  intersitial->ShowAd(std::move(callback));
}

void AdsManager::ShowRewardedVideo(std::function<void()> callback) {
  // One ad on screen pays one reward: the stand-in interstitial would drop the
  // reward of the show under way, and a rewarded ad cannot show over another ad.
  if ((rewardedAd && rewardedAd->isShowing) || (intersitial && intersitial->isShowing)) {
    LogRewardRefusedWhileShowing();
    return;
  }
  if (!rewardedAd) {
    if (intersitial) intersitial->ShowAd(std::move(callback), false);
    return;
  }
  // The wrapper exists but holds no ad. The interstitial stands in, with false so that the reward
  // is dropped if it cannot show either, and a rewarded load starts for the next request.
  if (!rewardedAd->rewardedAd) {
    if (intersitial) intersitial->ShowAd(std::move(callback), false);
    rewardedAd->LoadRewardedAd();
    return;
  }
  if (!rewardedAd->rewardedAd->CanShowAd()) {
    if (intersitial) intersitial->ShowAd(std::move(callback), false);
    return;
  }
  // After the reward, an interstitial outside the 70-second pacing when one is loaded.
  std::weak_ptr<PrimaryAdsInterstitial> weak = intersitial;
  rewardedAd->ShowRewardedAd([callback = std::move(callback), weak] {
    if (callback) callback();
    if (auto i = weak.lock()) i->ShowAd(nullptr, false);
  });
}

void AdsManager::ShowAppOpenAd() {
  if (CanShowAppOpen()) appOpen->ShowAdIfAvailable();
}

void AdsManager::OnAppStateChanged(AppState state) {
  engine::Log::Info(std::string("App State changed to : ") + sdk::primary::ToString(state));
  if (state == AppState::Background) {
    // Leaving at 12:00:00 gives 12:00:10: a return at 12:00:08 shows nothing, one at 12:00:10 may.
    appOpenShowTime = engine::Clock::UtcNow() + std::chrono::seconds(kAppOpenBackgroundSeconds);
  } else {
    ShowAppOpenAd();
  }
}

// Clearing started_ makes a late OnSdkStarted return early, and it lets Init run again. Token 0
// means no subscription.
void AdsManager::Reset() {
  if (appStateToken_) sdk::primary::AppStateEventNotifier::Unsubscribe(appStateToken_);
  appStateToken_ = 0;
  intersitial.reset();
  appOpen.reset();
  rewardedAd.reset();
  banner.reset();
  lastShowTime = {};
  appOpenShowTime = {};
  isInitialized = false;
  started_ = false;
}
