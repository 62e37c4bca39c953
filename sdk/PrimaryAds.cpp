/*
 * Simulates an ad network whose start, loads and failures are answered by jobs queued for the main
 * thread. A load that fills creates an ad object, which stamps its load time and reads its expiry
 * and show failure from settings. ShowOnScreen checks that state and hands AdScreen a request
 * whose callbacks raise the ad's events. The full-screen formats share one serial counter, and
 * app-state handlers share one watcher component.
 */
#include "sdk/PrimaryAds.h"

#include <map>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "sdk/AdScreen.h"
#include "sdk/SdkScheduler.h"

namespace sdk::primary {

namespace {
constexpr const char* kNetwork = "primary";

bool gStarted = false;       // Initialize was called
bool gInitialized = false;   // and has answered
int gInitializeCalls = 0;
int gSerial = 0;
std::map<std::string, int> gLoadRequests;

double Now() {
  auto* w = engine::World::Current();
  return w ? w->unscaledTime() : 0;
}

// Builds the ad or the load error after the format's latency.
template <class Ad>
void LoadAd(const std::string& format, const std::string& adUnitId, const AdRequest&,
            std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)> done) {
  // Counted at the call, so requests that later fail count too, even those with an empty id.
  ++gLoadRequests[format];
  AdBehaviour b = ReadAdBehaviour(kNetwork, format);
  // Drawn at the call and not in the job, so the random sequence follows the order of the
  // requests, whatever their delays.
  bool fill = DrawFill(b.fillRate);
  RunAfterFrames(b.loadDelayFrames, [format, adUnitId, fill, done] {
    // Without a callback no ad is built and no serial is used up.
    if (!done) return;
    if (adUnitId.empty()) {
      done(nullptr, AdError{1, "Invalid request: the ad unit id is empty."});
    } else if (!fill) {
      done(nullptr, AdError{3, "No fill."});
    } else {
      // The ad is built when the answer runs, so its expiry counts from here and not from the
      // request. The serial runs across formats: an interstitial answered first gets 1, a rewarded
      // ad after it 2.
      done(std::make_shared<Ad>(adUnitId, ++gSerial), std::nullopt);
    }
  });
}

// The pause notices of the engine, turned into app states.
class AppStateWatcher : public engine::Component {
 public:
  void OnApplicationPause(bool paused) override;
};

// Handlers stay in subscription order because new ones are appended. Tokens start at 1 and only
// grow.
struct Notifier {
  std::vector<std::pair<int, std::function<void(AppState)>>> handlers;
  int nextToken = 0;
  engine::Ref<AppStateWatcher> watcher;
};
Notifier& TheNotifier() {
  static Notifier n;
  return n;
}

void AppStateWatcher::OnApplicationPause(bool paused) {
  AppState state = paused ? AppState::Background : AppState::Foreground;
  // A copy: a handler may subscribe or unsubscribe.
  auto handlers = TheNotifier().handlers;
  // Walking the copy means that a handler removed by an earlier one still runs this time, and one
  // added now waits for the next notice.
  for (auto& [token, handler] : handlers) {
    if (handler) handler(state);
  }
}

void EnsureWatcher() {
  Notifier& n = TheNotifier();
  if (n.watcher) return;
  auto* world = engine::World::Current();
  // Without a world the subscription is still kept, but the watcher is not made until a later
  // Subscribe finds a world.
  if (!world) return;
  engine::GameObject* o = world->CreateGameObject("[AppStateNotifier]");
  world->DontDestroyOnLoad(o);
  n.watcher = o->AddComponent<AppStateWatcher>();
}
}  // namespace

std::string AdError::ToString() const { return engine::Cat("Code: ", code, ", Message: ", message); }

std::string InitializationStatus::ToString() const { return "Adapter status: " + adapterState; }

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> done) {
  ++gInitializeCalls;
  if (!engine::Settings::GetString("ads.primary.appKey").empty()) {
    engine::Log::Info("[ads] primary network: app key set");
  }
  // Once an answer has come, further calls use delay 0; a second call made before the answer still
  // waits the configured number of frames.
  int delay = gInitialized ? 0 : engine::Settings::GetInt("ads.primary.initDelayFrames", 1);
  gStarted = true;
  RunAfterFrames(delay, [done] {
    gInitialized = true;
    if (done) done(InitializationStatus{"Ready (stand-in)"});
  });
}

bool MobileAds::initialized() { return gInitialized; }
int MobileAds::initializeCalls() { return gInitializeCalls; }

// Leaves the load counters and the app-state handlers alone; PrimaryStats::Reset and
// AppStateEventNotifier::Reset clear those. The next ad gets serial 1 again.
void MobileAds::Reset() {
  gStarted = false;
  gInitialized = false;
  gInitializeCalls = 0;
  gSerial = 0;
}

FullScreenAd::FullScreenAd(std::string adUnitId, std::string format, int serial)
    : adUnitId_(std::move(adUnitId)), format_(std::move(format)), serial_(serial), loadedAt_(Now()) {
  // Read once per ad, so a later change of these settings affects only ads loaded after it.
  AdBehaviour b = ReadAdBehaviour(kNetwork, format_);
  expireSeconds_ = b.expireSeconds;
  failToShow_ = b.failToShow;
}

bool FullScreenAd::CanShowAd() const {
  if (shown_ || destroyed_) return false;
  // An expiry of 0 turns the check off. With 60 seconds and a load at 100, the ad can be shown at
  // 159 but no longer at 160.
  return !(expireSeconds_ > 0 && Now() - loadedAt_ >= expireSeconds_);
}

void FullScreenAd::Destroy() { destroyed_ = true; }

std::string FullScreenAd::GetResponseInfo() const {
  return engine::Cat("ResponseInfo { adapter: stand-in, format: ", format_, ", response id: ", serial_, " }");
}

void FullScreenAd::ShowOnScreen(bool rewarded, std::function<void(const Reward&)> earned) {
  // The callbacks hold this pointer, so the ad lives until they are released even if the game
  // drops it. The ad must already be owned by a shared_ptr, or this call throws.
  auto self = shared_from_this();
  auto fail = [self](AdError error) {
    // Posted and not raised directly, so Show has returned before the failure handlers run.
    engine::MainThread::Post([self, error] { self->OnAdFullScreenContentFailed.Invoke(error); });
  };
  if (destroyed_) return fail({5, "The ad has been destroyed."});
  if (shown_) return fail({6, "The ad has already been shown."});
  // Destroyed and shown ads were refused above with their own codes, so a false result here can
  // only mean expiry.
  if (!CanShowAd()) return fail({7, "The ad has expired."});
  if (failToShow_) {
    // A configured failure uses the ad up: the next Show is refused with code 6.
    shown_ = true;
    return fail({8, "The ad could not be presented."});
  }
  AdShowRequest request;
  request.network = "Primary network";
  request.format = format_ == "interstitial" ? "Interstitial" : format_ == "rewarded" ? "Rewarded" : "App open";
  request.rewarded = rewarded;
  int serial = serial_;
  request.onOpened = [self, serial] {
    self->OnAdFullScreenContentOpened.Invoke();
    self->OnAdImpressionRecorded.Invoke();
    // The value is in micros and differs per ad: serial 3 reports 1003.
    self->OnAdPaid.Invoke(AdValue{1000 + serial, "USD"});
  };
  request.onClicked = [self] { self->OnAdClicked.Invoke(); };
  if (rewarded) {
    request.onReward = [earned] {
      if (earned) earned(Reward{"coins", 1});
    };
  }
  request.onClosed = [self] { self->OnAdFullScreenContentClosed.Invoke(); };
  if (!AdScreen::Present(std::move(request))) return fail({4, "Another full-screen ad is on screen."});
  // Set only after AdScreen has accepted the request, so an ad refused with code 4 can be shown
  // again later.
  shown_ = true;
}

InterstitialAd::InterstitialAd(std::string adUnitId, int serial)
    : FullScreenAd(std::move(adUnitId), "interstitial", serial) {}
void InterstitialAd::Load(const std::string& adUnitId, const AdRequest& request, LoadCallback done) {
  LoadAd<InterstitialAd>("interstitial", adUnitId, request, std::move(done));
}
void InterstitialAd::Show() { ShowOnScreen(false, nullptr); }

RewardedAd::RewardedAd(std::string adUnitId, int serial) : FullScreenAd(std::move(adUnitId), "rewarded", serial) {}
void RewardedAd::Load(const std::string& adUnitId, const AdRequest& request, LoadCallback done) {
  LoadAd<RewardedAd>("rewarded", adUnitId, request, std::move(done));
}
void RewardedAd::Show(std::function<void(const Reward&)> earned) { ShowOnScreen(true, std::move(earned)); }

AppOpenAd::AppOpenAd(std::string adUnitId, int serial) : FullScreenAd(std::move(adUnitId), "appOpen", serial) {}
void AppOpenAd::Load(const std::string& adUnitId, const AdRequest& request, LoadCallback done) {
  LoadAd<AppOpenAd>("appOpen", adUnitId, request, std::move(done));
}
void AppOpenAd::Show() { ShowOnScreen(false, nullptr); }

BannerView::BannerView(std::string adUnitId, AdPosition position)
    : adUnitId_(std::move(adUnitId)), position_(position) {}

void BannerView::LoadAd(const AdRequest&) {
  ++gLoadRequests["banner"];
  AdBehaviour b = ReadAdBehaviour(kNetwork, "banner");
  // The draw comes first, so an empty id still takes part in the random sequence. It is then
  // reported as "No fill." with code 3, where the full-screen formats use code 1.
  bool fill = DrawFill(b.fillRate) && !adUnitId_.empty();
  // A weak pointer keeps a pending load from prolonging the view's life; a view dropped or
  // destroyed meanwhile gets no event.
  std::weak_ptr<BannerView> weak = weak_from_this();
  RunAfterFrames(b.loadDelayFrames, [weak, fill] {
    auto view = weak.lock();
    if (!view || view->destroyed_) return;
    if (fill) {
      view->OnBannerAdLoaded.Invoke();
    } else {
      view->OnBannerAdLoadFailed.Invoke(AdError{3, "No fill."});
    }
  });
}

const char* ToString(AppState state) { return state == AppState::Background ? "Background" : "Foreground"; }

int AppStateEventNotifier::Subscribe(std::function<void(AppState)> handler) {
  EnsureWatcher();
  Notifier& n = TheNotifier();
  int token = ++n.nextToken;
  n.handlers.emplace_back(token, std::move(handler));
  return token;
}

void AppStateEventNotifier::Unsubscribe(int token) {
  // An unknown or already removed token changes nothing.
  std::erase_if(TheNotifier().handlers, [token](auto& h) { return h.first == token; });
}

int AppStateEventNotifier::subscriberCount() { return static_cast<int>(TheNotifier().handlers.size()); }

// Keeps nextToken, so a token from before the reset cannot remove a newer subscription. The
// watcher's object goes too, and the next Subscribe makes another.
void AppStateEventNotifier::Reset() {
  Notifier& n = TheNotifier();
  n.handlers.clear();
  if (auto* w = n.watcher.get()) engine::Destroy(w->gameObject());
  n.watcher.reset();
}

int PrimaryStats::loadRequests(const std::string& format) {
  // Uses find because indexing the map would add an entry for every format asked about.
  auto it = gLoadRequests.find(format);
  return it == gLoadRequests.end() ? 0 : it->second;
}
void PrimaryStats::Reset() { gLoadRequests.clear(); }

}  // namespace sdk::primary
