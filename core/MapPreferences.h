#pragma once
// Per-map room preferences: the data asset, the run's holder and the scene
// component that publishes the asset.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/GameConstants.h"
#include "engine/Component.h"

struct MapPreferences {
  std::uint32_t WaitDurationInSeconds = 0;
  std::uint32_t GameDurationInSeconds = 0;
  int MaxPlayersOnMap = 8;
  GameModeType GameMode = GameModeType::OpenWorld;
  bool IsPublicRoom = true;
  bool operator==(const MapPreferences&) const = default;
};

void from_json(const nlohmann::json& j, MapPreferences& p);

// The asset: one entry per map (the game expects exactly one, for OnlineRoom).
class MapPreferencesData {
 public:
  std::map<GameSceneType, MapPreferences> mapPreferences;

  // The map's entry, or a new record with the defaults.
  MapPreferences GetPreferences(GameSceneType mapType) const;
  static bool IsRightCount(const std::map<GameSceneType, MapPreferences>& dictionary);
  // Reads the asset from a data document: {"mapPreferences": [{"map": 0, ...}]}.
  static std::shared_ptr<MapPreferencesData> FromJson(const nlohmann::json& j);
};

class MapPrefsSetup {
 public:
  explicit MapPrefsSetup(std::shared_ptr<MapPreferencesData> mapsData);
  MapPreferences GetDefaultSetup(GameSceneType mapType) const;
  void SetCurrentSetup(const MapPreferences& prefs);
  const std::optional<MapPreferences>& CurrentSetup() const { return currentSetup_; }

  std::shared_ptr<MapPreferencesData> defaultMapPrefs;

 private:
  std::optional<MapPreferences> currentSetup_;
};

// Publishes the map-preferences asset; the latest one to wake is Instance.
class Database : public engine::Component {
 public:
  static inline engine::Ref<Database> Instance;
  std::string mapsDataPath;  // resource path of the asset
  std::shared_ptr<MapPreferencesData> mapsData;

  static std::shared_ptr<MapPreferencesData> MapsSetup();
  void Awake() override;
};
