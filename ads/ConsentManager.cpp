/*
 * Picks the ad network by region and ties the primary one's start to the consent state.
 * AdsManager::Init is reached from several places here, and its own guard lets only the first call
 * of a launch through.
 */
#include "ads/ConsentManager.h"

#include "ads/AdsManager.h"
#include "ads/IPInfo.h"
#include "ads/SecondaryAdsManager.h"
#include "engine/Log.h"

using sdk::consent::ConsentForm;
using sdk::consent::ConsentInformation;
using sdk::consent::FormError;

void ConsentManager::Init() {
  engine::Log::Info("Consent init start");
  // The first pass sees the flag's default, true; only a pass after the lookup can turn to the
  // secondary network.
  if (!IPInfo::CanShowPrimary) {
    SecondaryAdsManager::Init();
    return;
  }
  sdk::consent::ConsentRequestParameters parameters;
  parameters.TagForUnderAgeOfConsent = false;
  ConsentInformation::Update(parameters, &ConsentManager::OnConsentInfoUpdated);
  // A player whose answer is stored may see ads before the update ends.
  if (ConsentInformation::CanRequestAds()) AdsManager::Init();
}

void ConsentManager::OnConsentInfoUpdated(std::optional<FormError> error) {
  if (error) {
    engine::Log::Error("On consent info updated " + error->ToString());
    AdsManager::Init();
    return;
  }
  ConsentForm::LoadAndShowConsentFormIfRequired([](std::optional<FormError> formError) {
    if (formError) {
      engine::Log::Error(formError->ToString());
      return;
    }
    // Asked again after the form, as the player's answer may not allow ads.
    if (ConsentInformation::CanRequestAds()) AdsManager::Init();
  });
}
