/*
 * Turns a JSON document into per-map room preferences and serves lookups from them.
 * Database::Awake loads the asset and publishes itself through Instance, and MapsSetup hands that
 * asset out, so Awake has to run first or the result is null. MapPrefsSetup tolerates that null by
 * answering with built-in defaults.
 */
#include "core/MapPreferences.h"

#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Resources.h"

void from_json(const nlohmann::json& j, MapPreferences& p) {
  // The fallback covers an absent key only; a value that cannot convert to the requested type
  // makes value() throw.
  p.WaitDurationInSeconds = j.value("WaitDurationInSeconds", 0u);
  p.GameDurationInSeconds = j.value("GameDurationInSeconds", 0u);
  p.MaxPlayersOnMap = j.value("MaxPlayersOnMap", 8);
  p.GameMode = static_cast<GameModeType>(j.value("GameMode", static_cast<int>(GameModeType::OpenWorld)));
  p.IsPublicRoom = j.value("IsPublicRoom", true);
}

MapPreferences MapPreferencesData::GetPreferences(GameSceneType mapType) const {
  auto it = mapPreferences.find(mapType);
  return it == mapPreferences.end() ? MapPreferences{} : it->second;
}

bool MapPreferencesData::IsRightCount(const std::map<GameSceneType, MapPreferences>& dictionary) {
  return dictionary.size() == 1;
}

std::shared_ptr<MapPreferencesData> MapPreferencesData::FromJson(const nlohmann::json& j) {
  auto data = std::make_shared<MapPreferencesData>();
  if (!j.is_object() || !j.contains("mapPreferences")) return data;
  for (const auto& entry : j["mapPreferences"]) {
    auto map = static_cast<GameSceneType>(entry.value("map", 0));
    // A repeated map replaces the earlier entry, and an entry without "map" is filed under 0.
    data->mapPreferences[map] = entry.get<MapPreferences>();
  }
  return data;
}

MapPrefsSetup::MapPrefsSetup(std::shared_ptr<MapPreferencesData> mapsData) : defaultMapPrefs(std::move(mapsData)) {}

MapPreferences MapPrefsSetup::GetDefaultSetup(GameSceneType mapType) const {
  return defaultMapPrefs ? defaultMapPrefs->GetPreferences(mapType) : MapPreferences{};
}

void MapPrefsSetup::SetCurrentSetup(const MapPreferences& prefs) { currentSetup_ = prefs; }

std::shared_ptr<MapPreferencesData> Database::MapsSetup() {
  if (!Instance) {
    engine::Log::Error("Database has not woken: no map preferences");
    return nullptr;
  }
  return Instance->mapsData;
}

void Database::Awake() {
  Instance = this;
  if (!mapsDataPath.empty()) {
    nlohmann::json j = engine::Resources::LoadData(mapsDataPath);
    if (!j.is_null()) mapsData = MapPreferencesData::FromJson(j);
  }
  // An asset already present survives an empty path or a null document; otherwise an empty one
  // makes lookups give defaults.
  if (!mapsData) mapsData = std::make_shared<MapPreferencesData>();
}

ENGINE_COMPONENT(Database) { FIELD(mapsDataPath); }
