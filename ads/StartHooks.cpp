#include "ads/StartHooks.h"

#include "ads/AnalyticsInit.h"
#include "ads/IPInfo.h"
#include "sdk/AdScreen.h"

namespace {
bool gRan = false;
}

void GameStartHooks::Run(bool interactiveAds) {
  if (gRan) return;
  gRan = true;
  sdk::AdScreen::SetInteractive(interactiveAds);
  IPInfo::Init();
  AnalyticsInit::Init();
}

bool GameStartHooks::ran() { return gRan; }
void GameStartHooks::Reset() { gRan = false; }
