#pragma once
// Build and user settings: hosts, placements, keys, tuning switches.
// Read from assets/settings.json, then the user's <data folder>/settings.json on
// top, then the environment: key "toxicity.apiKey" is overridden by
// GAME_TOXICITY_APIKEY. Secrets are never in the repository: their values come
// from the user file or the environment.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class Settings {
 public:
  static void Load(const std::string& assetsRoot, const std::string& dataDir);
  static std::string GetString(std::string_view key, const std::string& fallback = "");
  static int GetInt(std::string_view key, int fallback = 0);
  static float GetFloat(std::string_view key, float fallback = 0);
  static bool GetBool(std::string_view key, bool fallback = false);
  static bool Has(std::string_view key);
  static void Set(std::string_view key, nlohmann::json value);
  // Sets the value and keeps it in the user's settings.json (the data folder's
  // of the last Load), beside what the player wrote there. A user file that
  // cannot be read is left as it is: the value then lasts this run only.
  static void Keep(std::string_view key, nlohmann::json value);
  static void Reset();
  static std::string EnvironmentName(std::string_view key);
};

}  // namespace engine
