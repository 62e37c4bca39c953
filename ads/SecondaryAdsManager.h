#pragma once
// The secondary ad network (players whose country selects it): interstitial
// breaks at most every 5 minutes and rewarded ads whose reward runs when the
// SDK grants it, or at once when no rewarded ad is loaded. App-open ads are
// loaded and reloaded but nothing shows them. No consent flow; the time scale
// is left alone. Instants from the UTC clock. Main thread only.
//
// Block ids are settings: "ads.secondary.interstitialPlacement",
// "ads.secondary.rewardedPlacement", "ads.secondary.appOpenPlacement".

#include <functional>
#include <memory>
#include <string>

#include "engine/Clock.h"
#include "sdk/SecondaryAds.h"

class SecondaryInterstitial : public std::enable_shared_from_this<SecondaryInterstitial> {
 public:
  explicit SecondaryInterstitial(std::string blockId);
  std::shared_ptr<sdk::secondary::Interstitial> _interstitial;
  std::shared_ptr<sdk::secondary::InterstitialAdLoader> _loader;
  std::string _blockId;

  void Init();
  void Load();
  void Show(std::function<void()> callback);
  bool IsReady() const { return _interstitial != nullptr; }
};

class SecondaryRewarded : public std::enable_shared_from_this<SecondaryRewarded> {
 public:
  explicit SecondaryRewarded(std::string blockId);
  std::shared_ptr<sdk::secondary::RewardedAd> _rewarded;
  std::shared_ptr<sdk::secondary::RewardedAdLoader> _loader;
  std::string _blockId;
  // The show under way, from Show to the ad's dismissal or failure to show:
  // while it runs a second request is refused, and its reward runs at most once.
  bool _showing = false;
  std::function<void()> _showReward;

  void Init();
  void Load();
  // The reward runs when the SDK grants it; at once when no ad is held.
  void Show(std::function<void()> onReward);
  bool IsReady() const { return _rewarded != nullptr; }

 private:
  void EndShow();
};

class SecondaryAppOpen : public std::enable_shared_from_this<SecondaryAppOpen> {
 public:
  explicit SecondaryAppOpen(std::string blockId);
  std::shared_ptr<sdk::secondary::AppOpenAd> _appOpenAd;
  std::shared_ptr<sdk::secondary::AppOpenAdLoader> _loader;
  std::string _blockId;

  void Init();
  void Load();
  void Show();
  bool IsReady() const { return _appOpenAd != nullptr; }
};

class SecondaryAdsManager {
 public:
  static inline std::shared_ptr<SecondaryInterstitial> _interstitial;
  static inline std::shared_ptr<SecondaryAppOpen> _appOpen;
  static inline std::shared_ptr<SecondaryRewarded> _rewarded;
  static inline engine::Clock::TimePoint lastInterstitialShow{};
  static inline engine::Clock::TimePoint lastAppOpenShow{};
  static inline bool isInitialized = false;

  static void Init();
  static void ShowInterstitial(std::function<void()> onComplete);
  static void ShowRewarded(std::function<void()> onRewarded);
  static void ShowAppOpen();
  static bool CanShowInterstitial();
  static bool CanShowRewarded();
  static bool CanShowAppOpen();

  static void Reset();  // a fresh launch (tests)
};
