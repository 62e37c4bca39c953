/*
 * Wraps three ad formats of the secondary network, each in a class that loads one ad ahead, keeps
 * it and loads the next when that one is dismissed. The static manager owns one wrapper of each
 * kind and gates shows on an ad being held and, for interstitial and app-open ads, on an earliest
 * allowed instant. Its Init creates the wrappers through make_shared before it calls their own
 * Init, because their event handlers need weak_from_this to work. When no ad is held, a completion
 * or reward callback runs at once, so the caller's flow goes on.
 */
#include "ads/SecondaryAdsManager.h"

#include "ads/RewardRefusal.h"
#include "engine/Log.h"
#include "engine/Settings.h"

using namespace std::chrono_literals;
using namespace sdk::secondary;

namespace {
template <class W>
void LogFailure(const char* wrapper, const AdFailureEventArgs& args) {
  engine::Log::Error(std::string(wrapper) + " failed: " + args.Message);
}

// The ads' events may outlive their wrapper (an ad still on screen), so they
// reach it through a weak handle.
template <class W, class F>
auto Weakly(W* self, F f) {
  // The wrapper must already be owned by a shared_ptr here, or the weak handle is empty and the
  // handler never runs. The locked pointer keeps the wrapper alive until f returns.
  return [weak = self->weak_from_this(), f](auto&&... args) {
    if (auto s = weak.lock()) f(*s, args...);
  };
}
}  // namespace

SecondaryInterstitial::SecondaryInterstitial(std::string blockId) : _blockId(std::move(blockId)) {}

void SecondaryInterstitial::Init() {
  _loader = std::make_shared<InterstitialAdLoader>();
  // The listeners are attached before the first Load, so its result cannot arrive unheard.
  _loader->OnAdLoaded.AddListener(Weakly(this, [](SecondaryInterstitial& self, std::shared_ptr<Interstitial> ad) {
    self._interstitial = ad;
    ad->OnAdDismissed.AddListener(Weakly(&self, [](SecondaryInterstitial& s) { s.Load(); }));
  }));
  _loader->OnAdFailedToLoad.AddListener(
      [](AdFailureEventArgs args) { LogFailure<SecondaryInterstitial>("SecondaryInterstitial", args); });
  Load();
}

void SecondaryInterstitial::Load() { _loader->LoadAd(AdRequestConfiguration{_blockId}); }

void SecondaryInterstitial::Show(std::function<void()> callback) {
  if (!_interstitial) {
    if (callback) callback();
    return;
  }
  // Subscribed after the reload of the load step, so that runs first.
  _interstitial->OnAdDismissed.AddListener([callback] {
    if (callback) callback();
  });
  _interstitial->Show();
}

SecondaryRewarded::SecondaryRewarded(std::string blockId) : _blockId(std::move(blockId)) {}

void SecondaryRewarded::Init() {
  _loader = std::make_shared<RewardedAdLoader>();
  _loader->OnAdLoaded.AddListener(Weakly(this, [](SecondaryRewarded& self, std::shared_ptr<RewardedAd> ad) {
    self._rewarded = ad;
    ad->OnAdDismissed.AddListener(Weakly(&self, [](SecondaryRewarded& s) { s.Load(); }));
    // The reward of the show under way, once; none after the show has ended.
    ad->OnRewarded.AddListener(Weakly(&self, [](SecondaryRewarded& s, Reward) {
      // A moved-from std::function has an unspecified value, so the member is cleared explicitly.
      // Doing both before the call means a repeated grant event, even one raised from inside the
      // reward, finds nothing to pay.
      auto reward = std::move(s._showReward);
      s._showReward = nullptr;
      if (reward) reward();
    }));
    ad->OnAdDismissed.AddListener(Weakly(&self, [](SecondaryRewarded& s) { s.EndShow(); }));
    // A failed show must end the show too, or _showing would stay true and later requests would be
    // refused.
    ad->OnAdFailedToShow.AddListener(Weakly(&self, [](SecondaryRewarded& s, AdFailureEventArgs) { s.EndShow(); }));
  }));
  _loader->OnAdFailedToLoad.AddListener(
      [](AdFailureEventArgs args) { LogFailure<SecondaryRewarded>("SecondaryRewarded", args); });
  Load();
}

void SecondaryRewarded::Load() { _loader->LoadAd(AdRequestConfiguration{_blockId}); }

void SecondaryRewarded::Show(std::function<void()> onReward) {
  if (!_rewarded) {
    if (onReward) onReward();
    return;
  }
  if (_showing) {
    LogRewardRefusedWhileShowing();
    return;
  }
  // The state is set before the ad's Show, so an event raised inside that call already finds the
  // show under way.
  _showing = true;
  _showReward = std::move(onReward);
  _rewarded->Show();
}

void SecondaryRewarded::EndShow() {
  _showing = false;
  _showReward = nullptr;
}

SecondaryAppOpen::SecondaryAppOpen(std::string blockId) : _blockId(std::move(blockId)) {}

void SecondaryAppOpen::Init() {
  _loader = std::make_shared<AppOpenAdLoader>();
  _loader->OnAdLoaded.AddListener(Weakly(this, [](SecondaryAppOpen& self, std::shared_ptr<AppOpenAd> ad) {
    self._appOpenAd = ad;
    ad->OnAdDismissed.AddListener(Weakly(&self, [](SecondaryAppOpen& s) {
      // The used ad is dropped before the reload, so IsReady stays false until the next one has
      // loaded.
      s._appOpenAd = nullptr;
      s.Load();
    }));
  }));
  _loader->OnAdFailedToLoad.AddListener(
      [](AdFailureEventArgs args) { LogFailure<SecondaryAppOpen>("SecondaryAppOpen", args); });
  Load();
}

void SecondaryAppOpen::Load() { _loader->LoadAd(AdRequestConfiguration{_blockId}); }

void SecondaryAppOpen::Show() {
  if (_appOpenAd) _appOpenAd->Show();
}

void SecondaryAdsManager::Init() {
  if (isInitialized) return;
  _interstitial = std::make_shared<SecondaryInterstitial>(
      engine::Settings::GetString("ads.secondary.interstitialPlacement", "secondary-interstitial"));
  _appOpen = std::make_shared<SecondaryAppOpen>(
      engine::Settings::GetString("ads.secondary.appOpenPlacement", "secondary-app-open"));
  _rewarded = std::make_shared<SecondaryRewarded>(
      engine::Settings::GetString("ads.secondary.rewardedPlacement", "secondary-rewarded"));
  auto now = engine::Clock::UtcNow();
  // Despite its name, this field holds the earliest instant of the next show. A value in the past
  // allows the first show as soon as an ad is loaded.
  lastInterstitialShow = now - 5min;
  lastAppOpenShow = now - 1min;
  _interstitial->Init();
  _appOpen->Init();
  _rewarded->Init();
  isInitialized = true;
}

bool SecondaryAdsManager::CanShowInterstitial() {
  return isInitialized && _interstitial && _interstitial->IsReady() && engine::Clock::UtcNow() > lastInterstitialShow;
}

bool SecondaryAdsManager::CanShowRewarded() { return isInitialized && _rewarded && _rewarded->IsReady(); }

bool SecondaryAdsManager::CanShowAppOpen() {
  return isInitialized && _appOpen && _appOpen->IsReady() && engine::Clock::UtcNow() > lastAppOpenShow;
}

void SecondaryAdsManager::ShowInterstitial(std::function<void()> onComplete) {
  if (!CanShowInterstitial()) {
    if (onComplete) onComplete();
    return;
  }
  // A show at 12:00:00 sets 12:05:00 here, and the comparison is strict, so the next one needs a
  // clock later than that.
  lastInterstitialShow = engine::Clock::UtcNow() + 5min;
  _interstitial->Show(std::move(onComplete));
}

void SecondaryAdsManager::ShowRewarded(std::function<void()> onRewarded) {
  // An ad already on screen does not stop the request here, since its wrapper still holds it;
  // SecondaryRewarded::Show does the refusing.
  if (!CanShowRewarded()) {
    if (onRewarded) onRewarded();
    return;
  }
  _rewarded->Show(std::move(onRewarded));
}

void SecondaryAdsManager::ShowAppOpen() {
  if (!CanShowAppOpen()) return;
  lastAppOpenShow = engine::Clock::UtcNow() + 6s;
  _appOpen->Show();
}

void SecondaryAdsManager::Reset() {
  // Once the wrappers are gone, the weak handles in ads that are still alive no longer lock, so
  // their late events do nothing.
  _interstitial.reset();
  _appOpen.reset();
  _rewarded.reset();
  lastInterstitialShow = {};
  lastAppOpenShow = {};
  isInitialized = false;
}
