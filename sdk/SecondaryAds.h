#pragma once
// Stand-in for the secondary ad network's SDK: one loader per ad kind with the
// events "ad loaded" and "ad failed to load", a load call that takes an ad
// request configuration built from a block id, and on an ad: Show with the
// events shown, impression, clicked, failed to show, dismissed and, on a
// rewarded ad, rewarded (once its countdown has run, before the dismissal).
// The network needs no start call. Behaviour per format ("interstitial",
// "rewarded", "appOpen") from "ads.secondary.<format>.fillRate",
// ".loadDelayFrames", ".failToShow", ".expireSeconds" (see SdkScheduler.h). An
// ad shows once; showing it again fails. Events run on the main thread.

#include <memory>
#include <string>

#include "engine/Event.h"

namespace sdk::secondary {

struct AdRequestConfiguration {
  std::string adUnitId;  // the block id
};

struct AdFailureEventArgs {
  std::string AdUnitId;
  std::string Message;
};

struct Reward {
  int amount = 0;
  std::string type;
};

class FullscreenAd : public std::enable_shared_from_this<FullscreenAd> {
 public:
  virtual ~FullscreenAd() = default;
  engine::Event<> OnAdShown;
  engine::Event<> OnAdImpression;
  engine::Event<> OnAdClicked;
  engine::Event<AdFailureEventArgs> OnAdFailedToShow;
  engine::Event<> OnAdDismissed;

  void Show();
  void Destroy() { destroyed_ = true; }
  const std::string& adUnitId() const { return adUnitId_; }

 protected:
  FullscreenAd(std::string adUnitId, std::string format);
  virtual void Rewarded() {}

 private:
  std::string adUnitId_;
  std::string format_;
  double loadedAt_;
  bool shown_ = false;
  bool destroyed_ = false;
};

class Interstitial : public FullscreenAd {
 public:
  explicit Interstitial(std::string adUnitId) : FullscreenAd(std::move(adUnitId), "interstitial") {}
};

class RewardedAd : public FullscreenAd {
 public:
  explicit RewardedAd(std::string adUnitId) : FullscreenAd(std::move(adUnitId), "rewarded") {}
  engine::Event<Reward> OnRewarded;

 protected:
  void Rewarded() override { OnRewarded.Invoke(Reward{1, "reward"}); }
};

class AppOpenAd : public FullscreenAd {
 public:
  explicit AppOpenAd(std::string adUnitId) : FullscreenAd(std::move(adUnitId), "appOpen") {}
};

// Held in a shared_ptr by its owner; an answer for a loader that has gone is dropped.
template <class Ad>
class AdLoader : public std::enable_shared_from_this<AdLoader<Ad>> {
 public:
  engine::Event<std::shared_ptr<Ad>> OnAdLoaded;
  engine::Event<AdFailureEventArgs> OnAdFailedToLoad;
  void LoadAd(const AdRequestConfiguration& configuration);
};

using InterstitialAdLoader = AdLoader<Interstitial>;
using RewardedAdLoader = AdLoader<RewardedAd>;
using AppOpenAdLoader = AdLoader<AppOpenAd>;

extern template class AdLoader<Interstitial>;
extern template class AdLoader<RewardedAd>;
extern template class AdLoader<AppOpenAd>;

// Counters for tests: load calls per format since Reset().
struct SecondaryStats {
  static int loadRequests(const std::string& format);
  static void Reset();
};

}  // namespace sdk::secondary
