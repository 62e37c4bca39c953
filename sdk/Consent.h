#pragma once
// Stand-in for the primary ad network's consent SDK: update of the consent
// information, the may-request-ads test, and load-and-show of the consent form
// when one is required. The player's answer is kept in "consent.json" in the
// data folder, so a player who has answered once may request ads from the
// start of the next launch.
//
// Settings: "consent.required" (the player lives where consent is asked;
// default false), "consent.updateDelayFrames" (default 2), "consent.updateError"
// (a non-empty text makes the update fail with it), "consent.formDelayFrames"
// (default 2), "consent.formAnswer" ("accept" default, "decline", or "error":
// the form fails to load). Completions run on the main thread.

#include <functional>
#include <optional>
#include <string>

namespace sdk::consent {

struct FormError {
  int ErrorCode = 0;
  std::string Message;
  std::string ToString() const;  // "FormError 1: ..."
};

struct ConsentRequestParameters {
  bool TagForUnderAgeOfConsent = false;
};

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
const char* ToString(ConsentStatus status);

using Completion = std::function<void(std::optional<FormError>)>;

class ConsentInformation {
 public:
  static void Update(const ConsentRequestParameters& parameters, Completion done);
  // True once consent is obtained (also from an earlier launch) or not required.
  static bool CanRequestAds();
  static ConsentStatus status();
  static int updateCalls();
  // A fresh launch: the stored answer is read again at the next use.
  static void Reset();
};

class ConsentForm {
 public:
  static void LoadAndShowConsentFormIfRequired(Completion done);
  static int formsShown();
};

}  // namespace sdk::consent
