#pragma once
// The consent flow of the primary network and the start of the chosen network.
// IPInfo runs it twice per launch: at once (the default network) and when the
// region lookup ends.

#include <optional>

#include "sdk/Consent.h"

class ConsentManager {
 public:
  static void Init();
  // The consent information update's completion.
  static void OnConsentInfoUpdated(std::optional<sdk::consent::FormError> error);
};
