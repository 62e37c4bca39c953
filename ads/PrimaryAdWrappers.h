#pragma once
// The primary network's ad wrappers: each holds at most one loaded ad of its
// kind, reloads at the moments the ad manager's rules give, and runs the
// caller's continuation or reward from the ad's events. Owned by AdsManager;
// the SDK's callbacks reach a wrapper through a weak handle, so a wrapper that
// has gone (a new launch in tests) hears nothing.

#include <functional>
#include <memory>
#include <string>

#include "sdk/PrimaryAds.h"

class PrimaryAdsInterstitial : public std::enable_shared_from_this<PrimaryAdsInterstitial> {
 public:
  explicit PrimaryAdsInterstitial(std::string adUnitId);

  float timeScaleBeforeAd = 1;
  std::string _adUnitId;
  std::shared_ptr<sdk::primary::InterstitialAd> interstitialAd;
  std::function<void()> callbackAfterAd;
  // From a show to the ad's close or failure to show.
  bool isShowing = false;

  void LoadInterstitialAd();
  // The ad break: the continuation runs when the ad closes, or at once when
  // no ad can show (and a new load starts).
  void ShowAd(std::function<void()> callback);
  void ShowAd();
  // The stand-in for a missing rewarded ad: without an ad the callback is
  // dropped (giveRewardIfNoAds false) or run at once (true).
  void ShowAd(std::function<void()> callback, bool giveRewardIfNoAds);
  void RegisterEventHandlers(const std::shared_ptr<sdk::primary::InterstitialAd>& ad);
  void RegisterReloadHandler(const std::shared_ptr<sdk::primary::InterstitialAd>& ad);

 private:
  void RunCallbackAfterAd();
};

class PrimaryAppOpen : public std::enable_shared_from_this<PrimaryAppOpen> {
 public:
  explicit PrimaryAppOpen(std::string adUnitId);

  float timeScaleBeforeAd = 1;
  std::string iosAppOpenID;  // another platform's unit; never read
  std::string androidAppOpenID;
  std::shared_ptr<sdk::primary::AppOpenAd> _appOpen;
  bool firstLoad = false;
  bool _isShowingAd = false;

  void RequestAppOpen();
  void ShowAdIfAvailable();
  bool IsAdAvailable() const { return _appOpen != nullptr; }
  void HandleAdDidPresentFullScreenContent();
  void HandleAdDidDismissFullScreenContent();
  void HandleAdFailedToPresentFullScreenContent(const sdk::primary::AdError& error);
};

class PrimaryRewardAds : public std::enable_shared_from_this<PrimaryRewardAds> {
 public:
  explicit PrimaryRewardAds(std::string adUnitId);

  float timeScaleBeforeAd = 1;
  std::string _adUnitId;
  std::shared_ptr<sdk::primary::RewardedAd> rewardedAd;
  std::function<void()> rewardAction;
  // From a show to the ad's close or failure to show.
  bool isShowing = false;

  void LoadRewardedAd();
  void ShowRewardedAd(std::function<void()> callback);
  void RegisterEventHandlers(const std::shared_ptr<sdk::primary::RewardedAd>& ad);
  void RegisterReloadHandler(const std::shared_ptr<sdk::primary::RewardedAd>& ad);
};

// Created at start; nothing shows a banner.
class Banner {
 public:
  explicit Banner(std::string adUnitId);
  std::string _adUnitId;
  std::shared_ptr<sdk::primary::BannerView> bannerView;

  void LoadBanner();
  void ShowBanner();
  void HideBanner();
  void DestroyBanner();
};
