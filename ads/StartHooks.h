#pragma once
// The start hooks the game runs once per launch, right after the first scene
// has loaded: the region lookup (IPInfo::Init, which starts the consent flow)
// and the analytics start (AnalyticsInit::Init). The app calls Run once per
// run: drawAds in the window (the ad overlay shows), adsCloseThemselves
// headless and in scripted runs (otherwise the player closes each ad).

class GameStartHooks {
 public:
  static void Run(bool drawAds, bool adsCloseThemselves);
  // Forgets what an earlier run in this process left in the ad classes and the
  // SDK stand-ins (tests run many launches in one process). The stored consent
  // answer stays: it belongs to the data folder.
  static void NewLaunch();
};
