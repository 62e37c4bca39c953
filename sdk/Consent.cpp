/*
 * Decides whether ads may be requested, from a stored answer, the settings and a simulated form.
 * LoadStored reads the stored answer once per launch, before the status is used. Update settles
 * the status as required or not unless consent is already obtained; the form call then shows a
 * form only for Required, marks consent obtained and stores the choice. Completions are delivered
 * through RunAfterFrames, and all these steps share gStatus.
 */
#include "sdk/Consent.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "sdk/SdkScheduler.h"

namespace sdk::consent {

namespace {
ConsentStatus gStatus = ConsentStatus::Unknown;
bool gLoaded = false;  // the stored answer has been read in this launch
int gUpdateCalls = 0;
int gFormsShown = 0;

std::string StorePath() { return engine::Application::persistentDataPath() + "/consent.json"; }

void LoadStored() {
  if (gLoaded) return;
  // Set before reading, so a missing or unreadable file is not tried again until Reset; the status
  // then stays as it was.
  gLoaded = true;
  std::ifstream in(StorePath());
  if (!in) return;
  try {
    auto j = nlohmann::json::parse(in);
    // A status that is not a string makes value() throw, which the handler below treats like
    // malformed JSON.
    if (j.is_object() && j.value("status", "") == "obtained") gStatus = ConsentStatus::Obtained;
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("[consent] the stored consent answer is unreadable and is ignored: ") + e.what());
  }
}

void Store(const std::string& choice) {
  std::string path = StorePath();
  // Writing to a second file and renaming it over the first keeps the old answer whole if writing
  // fails. The inner scope closes the stream before the rename.
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << nlohmann::json{{"status", "obtained"}, {"choice", choice}}.dump() << "\n";
    if (!out) {
      engine::Log::Error("[consent] the consent answer cannot be written to " + path);
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) engine::Log::Error("[consent] the consent answer cannot be written: " + ec.message());
}
}  // namespace

std::string FormError::ToString() const { return engine::Cat("FormError ", ErrorCode, ": ", Message); }

const char* ToString(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::NotRequired: return "NotRequired";
    case ConsentStatus::Required: return "Required";
    case ConsentStatus::Obtained: return "Obtained";
    default: return "Unknown";
  }
}

void ConsentInformation::Update(const ConsentRequestParameters& parameters, Completion done) {
  LoadStored();
  ++gUpdateCalls;
  std::string error = engine::Settings::GetString("consent.updateError");
  bool required = engine::Settings::GetBool("consent.required", false);
  bool underAge = parameters.TagForUnderAgeOfConsent;
  RunAfterFrames(engine::Settings::GetInt("consent.updateDelayFrames", 2), [done, error, required, underAge] {
    // A failed update leaves gStatus alone, so a player with a stored answer can still request
    // ads.
    if (!error.empty()) {
      if (done) done(FormError{1, error});
      return;
    }
    if (gStatus != ConsentStatus::Obtained) {
      // Under the age of consent no form is shown and personalised ads are off,
      // which the stand-in does not tell apart.
      gStatus = required && !underAge ? ConsentStatus::Required : ConsentStatus::NotRequired;
    }
    if (done) done(std::nullopt);
  });
}

bool ConsentInformation::CanRequestAds() {
  LoadStored();
  return gStatus == ConsentStatus::Obtained || gStatus == ConsentStatus::NotRequired;
}

ConsentStatus ConsentInformation::status() {
  LoadStored();
  return gStatus;
}

int ConsentInformation::updateCalls() { return gUpdateCalls; }

void ConsentInformation::Reset() {
  gStatus = ConsentStatus::Unknown;
  gLoaded = false;
  gUpdateCalls = 0;
  gFormsShown = 0;
}

void ConsentForm::LoadAndShowConsentFormIfRequired(Completion done) {
  LoadStored();
  // Unknown counts as no form needed too, so Update has to finish first for a form to appear.
  if (gStatus != ConsentStatus::Required) {
    RunAfterFrames(0, [done] {
      if (done) done(std::nullopt);
    });
    return;
  }
  std::string answer = engine::Settings::GetString("consent.formAnswer", "accept");
  RunAfterFrames(engine::Settings::GetInt("consent.formDelayFrames", 2), [done, answer] {
    // The status stays Required here, so a later call tries the form again.
    if (answer == "error") {
      if (done) done(FormError{2, "The consent form could not be loaded."});
      return;
    }
    ++gFormsShown;
    engine::Log::Info("[consent] consent form shown");
    // Either choice is an answer: ads may be requested (personalised or not).
    gStatus = ConsentStatus::Obtained;
    // Any answer reaching this line other than "decline" is stored as accepted. The status is
    // already Obtained when done runs, so CanRequestAds is true inside it.
    Store(answer == "decline" ? "decline" : "accept");
    engine::Log::Info(std::string("[consent] consent form dismissed: ") + (answer == "decline" ? "declined" : "accepted"));
    if (done) done(std::nullopt);
  });
}

int ConsentForm::formsShown() { return gFormsShown; }

}  // namespace sdk::consent
