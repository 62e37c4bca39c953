#pragma once
// Stand-in for the primary ad network's SDK: a start call, ad requests with
// keywords, interstitial, rewarded and app-open ads loaded by ad unit, banner
// views, and the app-state notifier. Loads answer after
// "ads.primary.<format>.loadDelayFrames" frames and fill with
// "ads.primary.<format>.fillRate" (formats "interstitial", "rewarded",
// "appOpen", "banner"; the network-wide keys "ads.primary.fillRate"... apply
// when a format has none); "ads.primary.<format>.failToShow" makes shows fail.
// The start answers after "ads.primary.initDelayFrames" frames (default 1).
// Shown ads appear on the AdScreen. Every completion and event runs on the main
// thread, a frame or more after its cause; an event runs its handlers in
// subscription order.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace sdk::primary {

struct AdError {
  int code = 0;
  std::string message;
  std::string ToString() const;  // "Code: 3, Message: No fill."
};

struct AdValue {
  int64_t value = 0;  // micros of the currency
  std::string currencyCode;
};

struct Reward {
  std::string type;
  double amount = 0;
};

struct InitializationStatus {
  std::string adapterState;
  std::string ToString() const;
};

struct AdRequest {
  std::vector<std::string> keywords;
};

class MobileAds {
 public:
  // Starts the SDK; done runs on the main thread once it has started. Calls
  // after the first answer at once (on the next frame).
  static void Initialize(std::function<void(const InitializationStatus&)> done);
  static bool initialized();
  static int initializeCalls();
  static void Reset();  // a fresh launch (tests)
};

// What the full-screen formats share.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  virtual ~FullScreenAd() = default;

  engine::Event<AdValue> OnAdPaid;
  engine::Event<> OnAdImpressionRecorded;
  engine::Event<> OnAdClicked;
  engine::Event<> OnAdFullScreenContentOpened;
  engine::Event<> OnAdFullScreenContentClosed;
  engine::Event<AdError> OnAdFullScreenContentFailed;

  // Loaded, not yet shown, not destroyed, not expired.
  bool CanShowAd() const;
  // Releases the ad: it can no longer be shown. An ad that is on screen stays
  // there and still reports its events.
  void Destroy();
  bool destroyed() const { return destroyed_; }
  std::string GetResponseInfo() const;
  const std::string& adUnitId() const { return adUnitId_; }

 protected:
  FullScreenAd(std::string adUnitId, std::string format, int serial);
  void ShowOnScreen(bool rewarded, std::function<void(const Reward&)> earned);

 private:
  std::string adUnitId_;
  std::string format_;
  int serial_;
  double loadedAt_;
  float expireSeconds_;
  bool failToShow_;
  bool shown_ = false;
  bool destroyed_ = false;
};

class InterstitialAd : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
  static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
  void Show();

  InterstitialAd(std::string adUnitId, int serial);
};

class RewardedAd : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;
  static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
  // earned runs once the ad's countdown has run, before the closed event.
  void Show(std::function<void(const Reward&)> earned);

  RewardedAd(std::string adUnitId, int serial);
};

class AppOpenAd : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)>;
  static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
  void Show();

  AppOpenAd(std::string adUnitId, int serial);
};

enum class AdPosition { Top = 0, Bottom = 1 };

// A banner view; the stand-in draws nothing and only reports its load. Held in
// a shared_ptr (the load's answer reaches only a view that still exists).
class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  BannerView(std::string adUnitId, AdPosition position);
  engine::Event<> OnBannerAdLoaded;
  engine::Event<AdError> OnBannerAdLoadFailed;
  void LoadAd(const AdRequest& request);
  void Show() { visible_ = true; }
  void Hide() { visible_ = false; }
  void Destroy() { destroyed_ = true; }
  bool visible() const { return visible_; }
  AdPosition position() const { return position_; }
  const std::string& adUnitId() const { return adUnitId_; }

 private:
  std::string adUnitId_;
  AdPosition position_;
  bool visible_ = false;
  bool destroyed_ = false;
};

enum class AppState { Background = 0, Foreground = 1 };
const char* ToString(AppState state);  // "Background", "Foreground"

// Reports the app going to the background and coming back (the engine's
// pause notices). Handlers run on the main thread, in subscription order.
class AppStateEventNotifier {
 public:
  static int Subscribe(std::function<void(AppState)> handler);
  static void Unsubscribe(int token);
  static int subscriberCount();
  static void Reset();
};

// Counters for tests and the log: ad requests sent per format since Reset().
struct PrimaryStats {
  static int loadRequests(const std::string& format);  // "interstitial", "rewarded", "appOpen", "banner"
  static void Reset();
};

}  // namespace sdk::primary
