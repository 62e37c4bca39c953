/*
 * Wraps the primary network's four ad formats: loading an ad, showing it, and turning its events
 * into game actions. A load first drops the held ad, and its completion stores the new one; the
 * full-screen wrappers attach listeners to each ad object, the app-open one just before showing.
 * For interstitial and rewarded ads the caller's callback is stored at the show and run by the
 * close event, which also starts the next load. The time scale is noted before a show so that the
 * close handler can put it back. The banner has no such events and just forwards to its view.
 */
#include "ads/PrimaryAdWrappers.h"

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/Time.h"

using namespace sdk::primary;

namespace {
// Used for interstitial, rewarded and banner loads; app-open loads send an empty request. The
// setting is read again for each request.
AdRequest KeywordRequest() {
  AdRequest request;
  request.keywords.push_back(engine::Settings::GetString("ads.primary.requestKeyword", "game"));
  return request;
}

// Wraps f so that it gets the wrapper as its first argument, followed by the event's own
// arguments. The closure holds the wrapper weakly, so an ad stored in a wrapper does not keep that
// wrapper alive through its own listeners. The locked pointer keeps the wrapper alive until f
// returns.
template <class W, class F>
auto Weakly(const std::shared_ptr<W>& self, F f) {
  return [weak = std::weak_ptr<W>(self), f](auto&&... args) {
    if (auto s = weak.lock()) f(*s, args...);
  };
}
}  // namespace

// ---- interstitial ----

PrimaryAdsInterstitial::PrimaryAdsInterstitial(std::string adUnitId) : _adUnitId(std::move(adUnitId)) {}

// Until the completion stores a new ad, interstitialAd stays null, so a show requested in the
// meantime takes the no-ad path.
void PrimaryAdsInterstitial::LoadInterstitialAd() {
  if (interstitialAd) {
    interstitialAd->Destroy();
    interstitialAd = nullptr;
  }
  engine::Log::Info("Loading the interstitial ad.");
  InterstitialAd::Load(_adUnitId, KeywordRequest(),
                       Weakly(shared_from_this(), [](PrimaryAdsInterstitial& self, std::shared_ptr<InterstitialAd> ad,
                                                     std::optional<AdError> error) {
                         // A failed load leaves the wrapper empty and is not retried here; the
                         // next ad break that finds no ad starts another load.
                         if (error || !ad) {
                           engine::Log::Error("interstitial ad failed to load an ad with error : " +
                                              (error ? error->ToString() : std::string("no ad")));
                           return;
                         }
                         engine::Log::Info("Interstitial ad loaded with response : " + ad->GetResponseInfo());
                         self.interstitialAd = ad;
                         // Listeners belong to the ad object, so each newly loaded ad needs both
                         // sets again.
                         self.RegisterEventHandlers(ad);
                         self.RegisterReloadHandler(ad);
                       }));
}

// The callback is stored before the show, because the close listener takes it from
// callbackAfterAd. A callback still waiting from an earlier show is replaced.
void PrimaryAdsInterstitial::ShowAd(std::function<void()> callback) {
  timeScaleBeforeAd = engine::Time::timeScale();
  callbackAfterAd = std::move(callback);
  ShowAd();
}

void PrimaryAdsInterstitial::ShowAd() {
  timeScaleBeforeAd = engine::Time::timeScale();
  if (interstitialAd && interstitialAd->CanShowAd()) {
    isShowing = true;
    interstitialAd->Show();
    return;
  }
  // No ad can show, so the game continues without waiting for the load that follows.
  RunCallbackAfterAd();
  LoadInterstitialAd();
}

void PrimaryAdsInterstitial::ShowAd(std::function<void()> callback, bool giveRewardIfNoAds) {
  callbackAfterAd = std::move(callback);
  timeScaleBeforeAd = engine::Time::timeScale();
  if (interstitialAd && interstitialAd->CanShowAd()) {
    engine::Log::Info("Showing interstitial ad.");
    isShowing = true;
    interstitialAd->Show();
    return;
  }
  if (giveRewardIfNoAds) {
    RunCallbackAfterAd();
  } else {
    callbackAfterAd = nullptr;
  }
  engine::Log::Error("Interstitial ad is not ready yet.");
}

// Taken out before it runs: a continuation that starts another show keeps the
// callback it stored.
void PrimaryAdsInterstitial::RunCallbackAfterAd() {
  auto callback = std::move(callbackAfterAd);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly; otherwise a
  // later close could run the same callback again.
  callbackAfterAd = nullptr;
  if (callback) callback();
}

// Close and failure are the two ends of a show, and each clears isShowing. Only close runs the
// stored callback.
void PrimaryAdsInterstitial::RegisterEventHandlers(const std::shared_ptr<InterstitialAd>& ad) {
  auto self = shared_from_this();
  ad->OnAdPaid.AddListener([](AdValue value) {
    engine::Log::Info(engine::Cat("Interstitial ad paid ", static_cast<long long>(value.value), " ",
                                  value.currencyCode, "."));
  });
  ad->OnAdImpressionRecorded.AddListener([] { engine::Log::Info("Interstitial ad recorded an impression."); });
  ad->OnAdClicked.AddListener([] { engine::Log::Info("Interstitial ad was clicked."); });
  ad->OnAdFullScreenContentOpened.AddListener(
      [] { engine::Log::Info("Interstitial ad full screen content opened."); });
  ad->OnAdFullScreenContentClosed.AddListener(Weakly(self, [](PrimaryAdsInterstitial& s) {
    engine::Log::Info("Interstitial ad full screen content closed.");
    // Cleared before the callback runs, because AdsManager::ShowRewardedVideo refuses requests
    // while it is set and the callback may make one.
    s.isShowing = false;
    // The time scale comes back first, so a continuation that sets it keeps its value.
    engine::Time::SetTimeScale(s.timeScaleBeforeAd);
    s.RunCallbackAfterAd();
  }));
  // The callback is not run here; it stays stored until the next show replaces it.
  ad->OnAdFullScreenContentFailed.AddListener(Weakly(self, [](PrimaryAdsInterstitial& s, AdError error) {
    engine::Log::Error("Interstitial ad failed to open full screen content with error : " + error.ToString());
    s.isShowing = false;
  }));
}

// A shown ad is used up whether it closed or failed to open, so both events replace it.
// LoadInterstitialAd destroys the old ad before it asks for the new one.
void PrimaryAdsInterstitial::RegisterReloadHandler(const std::shared_ptr<InterstitialAd>& ad) {
  auto self = shared_from_this();
  ad->OnAdFullScreenContentClosed.AddListener(Weakly(self, [](PrimaryAdsInterstitial& s) {
    engine::Log::Info("Interstitial Ad full screen content closed.");
    s.LoadInterstitialAd();
  }));
  ad->OnAdFullScreenContentFailed.AddListener(Weakly(self, [](PrimaryAdsInterstitial& s, AdError error) {
    engine::Log::Error("Interstitial ad failed to open full screen content with error : " + error.ToString());
    s.LoadInterstitialAd();
  }));
}

// ---- app open ----

PrimaryAppOpen::PrimaryAppOpen(std::string adUnitId) : androidAppOpenID(std::move(adUnitId)) {}

// Drops the held ad, so IsAdAvailable is false until the new load completes.
void PrimaryAppOpen::RequestAppOpen() {
  if (_appOpen) {
    _appOpen->Destroy();
    _appOpen = nullptr;
  }
  AppOpenAd::Load(androidAppOpenID, AdRequest{},
                  Weakly(shared_from_this(),
                         [](PrimaryAppOpen& self, std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
                           if (error || !ad) {
                             engine::Log::Info("App open Failed to load the ad. (reason: " +
                                               (error ? error->message : std::string("no ad")) + ")");
                             return;
                           }
                           self._appOpen = ad;
                           // Cleared before the show, so that later loads just wait for a return
                           // to the foreground. A failed load leaves it set: if the launch load
                           // fails, the next load that succeeds shows its ad at once.
                           if (self.firstLoad) {
                             self.firstLoad = false;
                             self.ShowAdIfAvailable();
                           }
                         }));
}

void PrimaryAppOpen::ShowAdIfAvailable() {
  engine::Log::Info("Try to show app open");
  engine::Log::Info(engine::Cat("Is App open available ", IsAdAvailable()));
  engine::Log::Info(engine::Cat("Is Showing app open ", _isShowingAd));
  // Nothing is loaded, so this call only starts a load. With firstLoad already cleared, that ad
  // waits for the next call.
  if (!IsAdAvailable()) {
    RequestAppOpen();
    return;
  }
  timeScaleBeforeAd = engine::Time::timeScale();
  auto self = shared_from_this();
  // The local handle keeps the ad object alive through Show, since the opened handler calls
  // RequestAppOpen, which clears _appOpen.
  auto ad = _appOpen;
  ad->OnAdFullScreenContentClosed.AddListener(
      Weakly(self, [](PrimaryAppOpen& s) { s.HandleAdDidDismissFullScreenContent(); }));
  ad->OnAdFullScreenContentFailed.AddListener(
      Weakly(self, [](PrimaryAppOpen& s, AdError error) { s.HandleAdFailedToPresentFullScreenContent(error); }));
  ad->OnAdFullScreenContentOpened.AddListener(
      Weakly(self, [](PrimaryAppOpen& s) { s.HandleAdDidPresentFullScreenContent(); }));
  ad->Show();
  engine::Time::SetTimeScale(1);
}

void PrimaryAppOpen::HandleAdDidPresentFullScreenContent() {
  engine::Log::Info("Displayed app open ad");
  _isShowingAd = true;
  RequestAppOpen();
}

void PrimaryAppOpen::HandleAdDidDismissFullScreenContent() {
  engine::Time::SetTimeScale(timeScaleBeforeAd);
  _isShowingAd = false;
  RequestAppOpen();
  engine::Time::SetTimeScale(1);
}

void PrimaryAppOpen::HandleAdFailedToPresentFullScreenContent(const AdError& error) {
  engine::Log::Info("Failed to present the ad (reason: " + error.message + ")");
  _isShowingAd = false;
}

// ---- rewarded ----

PrimaryRewardAds::PrimaryRewardAds(std::string adUnitId) : _adUnitId(std::move(adUnitId)) {}

void PrimaryRewardAds::LoadRewardedAd() {
  if (rewardedAd) {
    rewardedAd->Destroy();
    rewardedAd = nullptr;
  }
  engine::Log::Info("Loading the rewarded ad.");
  RewardedAd::Load(_adUnitId, KeywordRequest(),
                   Weakly(shared_from_this(),
                          [](PrimaryRewardAds& self, std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
                            if (error || !ad) {
                              engine::Log::Error("Rewarded ad failed to load an ad with error : " +
                                                 (error ? error->ToString() : std::string("no ad")));
                              return;
                            }
                            engine::Log::Info("Rewarded ad loaded with response : " + ad->GetResponseInfo());
                            self.rewardedAd = ad;
                            self.RegisterEventHandlers(ad);
                            self.RegisterReloadHandler(ad);
                          }));
}

// The callback is stored even when no ad can show, and then it does not run. AdsManager therefore
// checks CanShowAd before it calls this.
void PrimaryRewardAds::ShowRewardedAd(std::function<void()> callback) {
  // The action clears itself; taken out before it runs, like the interstitial's.
  rewardAction = std::move(callback);
  if (rewardedAd && rewardedAd->CanShowAd()) {
    timeScaleBeforeAd = engine::Time::timeScale();
    isShowing = true;
    // The SDK's reward report is only logged; the close listener pays, so the reward cannot be
    // given twice.
    rewardedAd->Show([](const Reward& reward) {
      engine::Log::Info(engine::Cat("Rewarded ad rewarded the user. Type: ", reward.type,
                                    ", amount: ", reward.amount, "."));
    });
  }
}

void PrimaryRewardAds::RegisterEventHandlers(const std::shared_ptr<RewardedAd>& ad) {
  auto self = shared_from_this();
  ad->OnAdPaid.AddListener([](AdValue value) {
    engine::Log::Info(engine::Cat("Rewarded ad paid ", static_cast<long long>(value.value), " ",
                                  value.currencyCode, "."));
  });
  ad->OnAdImpressionRecorded.AddListener([] { engine::Log::Info("Rewarded ad recorded an impression."); });
  ad->OnAdClicked.AddListener([] { engine::Log::Info("Rewarded ad was clicked."); });
  ad->OnAdFullScreenContentOpened.AddListener([] { engine::Log::Info("Rewarded ad full screen content opened."); });
  ad->OnAdFullScreenContentClosed.AddListener(Weakly(self, [](PrimaryRewardAds& s) {
    // Cleared before the action, so that a request made from inside the action is not refused
    // because of this finished show.
    s.isShowing = false;
    // Paid on close, whether or not the SDK reported the reward.
    auto action = std::move(s.rewardAction);
    // Emptied explicitly, since the state after a move is unspecified and a leftover action would
    // pay again at a later close.
    s.rewardAction = nullptr;
    if (action) action();
    engine::Time::SetTimeScale(s.timeScaleBeforeAd);
    engine::Log::Info("Rewarded ad full screen content closed.");
  }));
  // An ad that failed to open pays nothing. The action stays stored until the next ShowRewardedAd
  // overwrites it.
  ad->OnAdFullScreenContentFailed.AddListener(Weakly(self, [](PrimaryRewardAds& s, AdError error) {
    engine::Log::Error("Rewarded ad failed to open full screen content with error : " + error.ToString());
    s.isShowing = false;
  }));
}

// Both ends of a show lead to a fresh load, as with the interstitial, because the ad that was
// shown is spent.
void PrimaryRewardAds::RegisterReloadHandler(const std::shared_ptr<RewardedAd>& ad) {
  auto self = shared_from_this();
  ad->OnAdFullScreenContentClosed.AddListener(Weakly(self, [](PrimaryRewardAds& s) {
    engine::Log::Info("Rewarded Ad full screen content closed.");
    s.LoadRewardedAd();
  }));
  ad->OnAdFullScreenContentFailed.AddListener(Weakly(self, [](PrimaryRewardAds& s, AdError error) {
    engine::Log::Error("Rewarded ad failed to open full screen content with error : " + error.ToString());
    s.LoadRewardedAd();
  }));
}

// ---- banner ----

Banner::Banner(std::string adUnitId) : _adUnitId(std::move(adUnitId)) {}

// The view is created on the first call and reused afterwards, so repeated calls load new content
// into the same bottom banner.
void Banner::LoadBanner() {
  if (!bannerView) bannerView = std::make_shared<BannerView>(_adUnitId, AdPosition::Bottom);
  bannerView->LoadAd(KeywordRequest());
}
// Without an earlier LoadBanner there is no view, and showing or hiding does nothing.
void Banner::ShowBanner() {
  if (bannerView) bannerView->Show();
}
void Banner::HideBanner() {
  if (bannerView) bannerView->Hide();
}
void Banner::DestroyBanner() {
  if (bannerView) bannerView->Destroy();
  // Clearing the handle makes the next LoadBanner build a new view rather than use the destroyed
  // one.
  bannerView = nullptr;
}
