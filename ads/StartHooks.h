#pragma once
// The start hooks the game runs once per launch, right after the first scene
// has loaded: the region lookup (IPInfo::Init, which starts the consent flow)
// and the analytics start (AnalyticsInit::Init). The app calls Run once;
// interactiveAds is true in the window (the player closes ads), false headless
// (ads close by themselves).

class GameStartHooks {
 public:
  static void Run(bool interactiveAds);
  static bool ran();
  static void Reset();  // tests
};
