#pragma once
// The start hooks the game runs once per launch, right after the first scene
// has loaded: the region lookup (IPInfo::Init, which starts the consent flow)
// and the analytics start (AnalyticsInit::Init). The app calls Run once per
// run; interactiveAds is true in an unscripted window (the player closes ads),
// false otherwise (ads close by themselves).

class GameStartHooks {
 public:
  static void Run(bool interactiveAds);
  // Forgets what an earlier run in this process left in the ad classes and the
  // SDK stand-ins (tests run many launches in one process). The stored consent
  // answer stays: it belongs to the data folder.
  static void NewLaunch();
};
