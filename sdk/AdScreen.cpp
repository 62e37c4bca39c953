/*
 * Keeps at most one ad session in an engine system and runs it by timers. Present fills the
 * session and may spawn the overlay; Update then adds frame time, grants the reward, refreshes the
 * countdown and closes the ad if it is set to close itself. The close button, the timer and the
 * public Close all end in CloseNow. Callbacks go through MainThread::Post instead of being called
 * in place.
 */
#include "sdk/AdScreen.h"

#include <cmath>
#include <optional>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

ENGINE_COMPONENT(sdk::AdOverlayView) {
  FIELD(closeButton);
  FIELD(adButton);
  FIELD(networkLabel);
  FIELD(formatLabel);
  FIELD(countdownLabel);
}

namespace sdk {

namespace {

bool gDrawOverlay = false;
bool gClosesItself = true;

void PostIf(const std::function<void()>& f) {
  if (f) engine::MainThread::Post(f);
}

struct Session {
  AdShowRequest request;
  float shown = 0;
  bool granted = false;
  float rewardSeconds = 3;
  float autoCloseSeconds = 4;
  bool autoClose = true;
  engine::Ref<engine::GameObject> overlay;
  engine::Ref<AdOverlayView> view;
};

class AdScreenSystem : public engine::EngineSystem {
 public:
  int Order() const override { return 910; }
  ~AdScreenSystem() override = default;

  std::optional<Session> session;

  void Update() override {
    if (!session) return;
    float dt = engine::World::Current()->unscaledDeltaTime();
    session->shown += dt;
    // The granted flag limits the reward to one post per ad. The 1e-6 allows for sums of float
    // frame times that end just under the limit. Testing the reward before the close means that a
    // single long frame past both limits still grants it, and posts onReward ahead of onClosed.
    if (session->request.rewarded && !session->granted && session->shown + 1e-6f >= session->rewardSeconds) {
      session->granted = true;
      PostIf(session->request.onReward);
    }
    UpdateCountdown();
    if (session->autoClose && session->shown + 1e-6f >= session->autoCloseSeconds) CloseNow();
  }

  void UpdateCountdown() {
    AdOverlayView* view = session->view.get();
    if (!view || !view->countdownLabel) return;
    std::string text;
    if (session->request.rewarded) {
      if (session->granted) {
        text = "Reward granted - you may close the ad";
      } else {
        // Rounds up, so a second that has begun still counts: of 3 s with 0.5 s shown, 2.5 are
        // left and it reads 3. With 2 s shown it reads 1, the small subtraction keeping float
        // error from making that 2.
        int left = static_cast<int>(std::ceil(session->rewardSeconds - session->shown - 1e-6f));
        text = engine::Cat("Reward in ", left < 0 ? 0 : left, " s");
      }
    } else if (session->autoClose) {
      int left = static_cast<int>(std::ceil(session->autoCloseSeconds - session->shown - 1e-6f));
      text = engine::Cat("Closes in ", left < 0 ? 0 : left, " s");
    }
    view->countdownLabel->text = text;
  }

  // Empties the slot before posting onClosed, so Present can accept another ad from that callback.
  // The session is moved out first because its request and overlay are still needed after the
  // reset. A rewarded ad closed before its countdown ends posts onClosed without onReward.
  bool CloseNow() {
    if (!session) return false;
    Session s = std::move(*session);
    session.reset();
    if (auto* o = s.overlay.get()) engine::Destroy(o);
    PostIf(s.request.onClosed);
    return true;
  }

  void SpawnOverlay() {
    engine::Prefab prefab = engine::Resources::Load("UI/AdOverlay");
    if (!prefab) {
      // No overlay to close: the ad closes by itself.
      session->autoClose = true;
      return;
    }
    engine::GameObject* o = engine::Instantiate(prefab);
    if (!o) {
      session->autoClose = true;
      return;
    }
    // A scene change during the ad must not remove the overlay, which holds the close button.
    engine::DontDestroyOnLoad(o);
    session->overlay = o;
    AdOverlayView* view = o->GetComponent<AdOverlayView>();
    if (!view) view = o->GetComponentInChildren<AdOverlayView>(true);
    session->view = view;
    if (!view) return;
    if (view->networkLabel) view->networkLabel->text = session->request.network;
    if (view->formatLabel) view->formatLabel->text = session->request.format;
    if (view->closeButton) view->closeButton->onClick.AddListener([] { AdScreen::Close(); }, o);
    if (view->adButton) view->adButton->onClick.AddListener([] { AdScreen::Click(); }, o);
    UpdateCountdown();
  }
};

AdScreenSystem* System() {
  auto* world = engine::World::Current();
  return world ? &world->System<AdScreenSystem>() : nullptr;
}
}  // namespace

bool AdScreen::Present(AdShowRequest request) {
  AdScreenSystem* system = System();
  if (!system || system->session) return false;
  Session s;
  s.request = std::move(request);
  s.rewardSeconds = engine::Settings::GetFloat("ads.overlay.rewardSeconds", 3);
  s.autoCloseSeconds = engine::Settings::GetFloat("ads.overlay.autoCloseSeconds", 4);
  s.autoClose = engine::Settings::GetBool("ads.overlay.autoClose", gClosesItself);
  // The session goes in before the overlay is spawned, since SpawnOverlay takes its texts from it
  // and stores the overlay in it.
  system->session = std::move(s);
  // Headless the ad is only its timers: nothing covers the screen.
  if (gDrawOverlay) system->SpawnOverlay();
  engine::Log::Info(engine::Cat("[ads] ", system->session->request.network, ": ", system->session->request.format,
                                " ad on screen"));
  PostIf(system->session->request.onOpened);
  return true;
}

bool AdScreen::showing() {
  auto* world = engine::World::Current();
  auto* system = world ? world->FindSystem<AdScreenSystem>() : nullptr;
  return system && system->session.has_value();
}

bool AdScreen::Close() {
  AdScreenSystem* system = System();
  return system && system->CloseNow();
}

bool AdScreen::Click() {
  AdScreenSystem* system = System();
  if (!system || !system->session) return false;
  // A tap only reports the click; the ad stays up until it is closed.
  PostIf(system->session->request.onClicked);
  return true;
}

float AdScreen::shownSeconds() {
  AdScreenSystem* system = System();
  return system && system->session ? system->session->shown : 0;
}

bool AdScreen::rewardGranted() {
  AdScreenSystem* system = System();
  return system && system->session && system->session->granted;
}

// Both values are read when an ad is presented, so a change applies from the next ad and not to
// the one on screen.
void AdScreen::SetPresentation(bool drawOverlay, bool closesItself) {
  gDrawOverlay = drawOverlay;
  gClosesItself = closesItself;
}
bool AdScreen::drawsOverlay() { return gDrawOverlay; }

}  // namespace sdk
