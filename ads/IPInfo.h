#pragma once
// The region lookup: once per launch the player's country (from the IP
// address) picks the ad network. "RU" selects the secondary network; every
// other answer, and every failure, the primary one. The lookup asks
// https://<host>/json, the host being the setting "regionLookup.host" (a bare
// host or an https address; plain http only to this machine).

#include <memory>
#include <optional>
#include <string>

namespace sdk {
class HttpClient;
}

class IPInfo {
 public:
  // The record the reply is read into; other members of the reply are ignored.
  struct IPResponse {
    std::optional<std::string> country_code;
  };

  // True: ad breaks and rewards go to the primary network (AdsManager); false:
  // to the secondary one (SecondaryAdsManager). Read it at each ad call.
  static inline bool CanShowPrimary = true;
  // The last reply's country code; empty when the reply lacked the member.
  static inline std::optional<std::string> CountryCode = std::string("US");

  // The start hook: starts the lookup, then the first consent pass at once.
  static void Init();
  // Sends the lookup; its end sets the flag, logs the summary and runs the
  // second consent pass. Returns at once.
  static void FetchRegionAsync();

  // Reads a reply body; throws std::runtime_error when it is no JSON object or
  // "country_code" is neither text nor null.
  static IPResponse ParseResponse(const std::string& body);
  // The lookup address for a host setting; empty when no host is set.
  static std::string LookupUrl(const std::string& host);

  static bool lookupRunning();
  // A fresh launch (tests): defaults back, no lookup running.
  static void Reset();

 private:
  static void Finish();
  static inline std::shared_ptr<sdk::HttpClient> request_;
};
