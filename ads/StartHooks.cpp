/*
 * Starts the ad and analytics side of a launch from a clean state, clearing leftovers before
 * anything is initialised.
 */
#include "ads/StartHooks.h"

#include "ads/AdsManager.h"
#include "ads/AnalyticsInit.h"
#include "ads/IPInfo.h"
#include "ads/SecondaryAdsManager.h"
#include "sdk/AdScreen.h"
#include "sdk/Consent.h"
#include "sdk/PrimaryAds.h"
#include "sdk/Review.h"
#include "sdk/SdkScheduler.h"

void GameStartHooks::Run(bool drawAds, bool adsCloseThemselves) {
  // This must come first: NewLaunch also sets the presentation to (false, true), and run later it
  // would overwrite the caller's choice and reset IPInfo after its Init.
  NewLaunch();
  sdk::AdScreen::SetPresentation(drawAds, adsCloseThemselves);
  IPInfo::Init();
  AnalyticsInit::Init();
}

void GameStartHooks::NewLaunch() {
  IPInfo::Reset();
  AdsManager::Reset();
  SecondaryAdsManager::Reset();
  sdk::primary::MobileAds::Reset();
  sdk::primary::AppStateEventNotifier::Reset();
  sdk::primary::PrimaryStats::Reset();
  sdk::secondary::SecondaryStats::Reset();
  sdk::consent::ConsentInformation::Reset();
  sdk::review::ReviewManager::Reset();
  sdk::ResetRandom();
  sdk::AdScreen::SetPresentation(false, true);
}
