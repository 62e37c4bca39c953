/*
 * Simulates a second ad network built around loader objects. LoadAd settles the fill at the call
 * and some frames later raises the loaded event with a new ad, or the failed event. The ad's Show
 * checks its state against the current settings and gives AdScreen a request whose callbacks raise
 * the ad's events.
 */
#include "sdk/SecondaryAds.h"

#include <map>

#include "engine/Application.h"
#include "engine/World.h"
#include "sdk/AdScreen.h"
#include "sdk/SdkScheduler.h"

namespace sdk::secondary {

namespace {
constexpr const char* kNetwork = "secondary";
std::map<std::string, int> gLoadRequests;

double Now() {
  auto* w = engine::World::Current();
  return w ? w->unscaledTime() : 0;
}

// Has no general body, so an ad type without its own specialization does not build.
template <class Ad>
const char* FormatOf();
template <>
const char* FormatOf<Interstitial>() { return "interstitial"; }
template <>
const char* FormatOf<RewardedAd>() { return "rewarded"; }
template <>
const char* FormatOf<AppOpenAd>() { return "appOpen"; }
}  // namespace

FullscreenAd::FullscreenAd(std::string adUnitId, std::string format)
    : adUnitId_(std::move(adUnitId)), format_(std::move(format)), loadedAt_(Now()) {}

void FullscreenAd::Show() {
  auto self = shared_from_this();
  auto fail = [self](std::string message) {
    engine::MainThread::Post([self, message] { self->OnAdFailedToShow.Invoke({self->adUnitId_, message}); });
  };
  // Read at each Show, so changed expiry or failure settings also reach ads that are already
  // loaded.
  AdBehaviour b = ReadAdBehaviour(kNetwork, format_);
  if (destroyed_) return fail("The ad has been destroyed.");
  if (shown_) return fail("The ad has already been shown.");
  if (b.expireSeconds > 0 && Now() - loadedAt_ >= b.expireSeconds) return fail("The ad has expired.");
  // Set before the configured failure, which therefore uses the ad up. A refusal by AdScreen takes
  // it back below, so that ad can be tried again.
  shown_ = true;
  if (b.failToShow) return fail("The ad could not be presented.");
  AdShowRequest request;
  request.network = "Secondary network";
  request.format = format_ == "interstitial" ? "Interstitial" : format_ == "rewarded" ? "Rewarded" : "App open";
  request.rewarded = format_ == "rewarded";
  request.onOpened = [self] {
    self->OnAdShown.Invoke();
    self->OnAdImpression.Invoke();
  };
  request.onClicked = [self] { self->OnAdClicked.Invoke(); };
  request.onReward = [self] { self->Rewarded(); };
  request.onClosed = [self] { self->OnAdDismissed.Invoke(); };
  if (!AdScreen::Present(std::move(request))) {
    shown_ = false;
    fail("Another full-screen ad is on screen.");
  }
}

template <class Ad>
void AdLoader<Ad>::LoadAd(const AdRequestConfiguration& configuration) {
  const char* format = FormatOf<Ad>();
  ++gLoadRequests[format];
  AdBehaviour b = ReadAdBehaviour(kNetwork, format);
  bool fill = DrawFill(b.fillRate);
  // A loader released before the answer gets no event. The loader must be owned by a shared_ptr,
  // or this pointer is empty and the answer is dropped.
  std::weak_ptr<AdLoader<Ad>> weak = this->weak_from_this();
  // Copied because the job runs after the caller's configuration may be gone.
  std::string block = configuration.adUnitId;
  RunAfterFrames(b.loadDelayFrames, [weak, fill, block] {
    auto loader = weak.lock();
    if (!loader) return;
    if (block.empty()) {
      loader->OnAdFailedToLoad.Invoke({block, "Ad request configuration has an empty block id"});
    } else if (!fill) {
      loader->OnAdFailedToLoad.Invoke({block, "Ad request completed successfully, but there are no ads available"});
    } else {
      loader->OnAdLoaded.Invoke(std::make_shared<Ad>(block));
    }
  });
}

// LoadAd's body is visible only in this source file, so other sources can link only to the loaders
// listed here. A new ad type needs a line here and a FormatOf specialization.
template class AdLoader<Interstitial>;
template class AdLoader<RewardedAd>;
template class AdLoader<AppOpenAd>;

int SecondaryStats::loadRequests(const std::string& format) {
  // A format that was never requested reports 0 and gets no entry in the map.
  auto it = gLoadRequests.find(format);
  return it == gLoadRequests.end() ? 0 : it->second;
}
void SecondaryStats::Reset() { gLoadRequests.clear(); }

}  // namespace sdk::secondary
