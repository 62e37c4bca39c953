#pragma once
// The full-screen ad of the ad network stand-ins. One ad is on screen at a
// time. In the window it is an overlay canvas (template "UI/AdOverlay": a dark
// panel, "AD", the network and format, a countdown and a close button); a
// rewarded ad grants its reward once its countdown has run. The player closes
// it, except in scripted runs, where it closes by itself after a set time, as
// every ad does headless (no overlay) and in tests. Times are unscaled seconds
// of frame time, so a paused game (time scale 0) still sees its ad close, and
// tests stepping frames are exact.
//
// Settings: "ads.overlay.rewardSeconds" (default 3), "ads.overlay.autoCloseSeconds"
// (default 4), "ads.overlay.autoClose" (overrides what the app chose).
// Main thread only; every callback of a request is posted to the main thread.

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace sdk {

struct AdShowRequest {
  std::string network;  // shown on the overlay: "Primary network"
  std::string format;   // "Interstitial", "Rewarded", "App open"
  bool rewarded = false;
  std::function<void()> onOpened;   // the ad is on screen
  std::function<void()> onClicked;  // the player tapped the ad itself
  std::function<void()> onReward;   // the countdown of a rewarded ad has run
  std::function<void()> onClosed;   // after the reward, if any
};

class AdScreen {
 public:
  // False when another ad is on screen or no world runs; nothing is called then.
  static bool Present(AdShowRequest request);
  static bool showing();
  // What the close button does; false when no ad is on screen.
  static bool Close();
  // What a tap on the ad does.
  static bool Click();
  // Unscaled seconds the current ad has been on screen (0 when none).
  static float shownSeconds();
  static bool rewardGranted();

  // How this run shows ads: the window draws the overlay, headless draws
  // none; ads close by themselves headless, in scripted runs and in tests,
  // and wait for the player's close button in a window the player drives.
  // A fresh launch draws nothing and closes by itself.
  static void SetPresentation(bool drawOverlay, bool closesItself);
  static bool drawsOverlay();
};

// The overlay template's component: the presenter fills its labels and wires
// its buttons.
class AdOverlayView : public engine::Component {
 public:
  engine::Ref<engine::Button> closeButton;
  engine::Ref<engine::Button> adButton;
  engine::Ref<engine::Text> networkLabel;
  engine::Ref<engine::Text> formatLabel;
  engine::Ref<engine::Text> countdownLabel;
};

}  // namespace sdk
