/*
 * Puts the player's character and single enemies into an offline scene. PlaceCharacter tries the
 * profile's selected character first and the default one second, both through CreateCharacter, and
 * fills player and playerController for the rest of the scene. SpawnOneEnemy makes one enemy per
 * call and keeps no record of it; counting the living is left to the derived driver through
 * EnemiesAlive.
 */
#include "campaign/OfflineModeDriver.h"

#include "combat/PlayerController.h"
#include "combat/SelectedCharacter.h"
#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/ui/Graphic.h"

// An unset reference is skipped, so a scene may leave out panels it does not have.
void OfflineModeDriver::ShowObject(const engine::Ref<engine::GameObject>& object, bool show) {
  if (engine::GameObject* o = object.get()) o->SetActive(show);
}

// The path is the faction's folder plus the name, such as "Vorlinsts/" + "Drone". A missing
// template returns null before the spawn point is looked at, and PlaceCharacter uses that null to
// try its default.
engine::GameObject* OfflineModeDriver::CreateCharacter(const std::string& name) {
  engine::Prefab prefab = engine::Resources::Load(CharacterFolder() + name);
  if (!prefab) return nullptr;
  engine::Vector3 position(0);
  engine::Quaternion rotation = engine::math::Identity();
  if (engine::Transform* at = spawnpoint.get()) {
    position = at->position();
    rotation = at->rotation();
  } else {
    engine::Log::Warning(">>> " + TypeName() + ": no spawn point for the character; it starts at the origin");
  }
  return engine::Instantiate(prefab, position, rotation);
}

bool OfflineModeDriver::PlaceCharacter() {
  Player* profile = Player::instance.get();
  if (!profile) {
    engine::Log::Error(">>> " + TypeName() + ": no profile, so no character to play");
    return false;
  }
  const CharacterData* selected = SelectedCharacter(profile->data, Faction(), true);
  engine::GameObject* created = nullptr;
  if (selected) created = CreateCharacter(selected->name);
  // Reached both when the profile offers no character and when the selected one has no template.
  if (!created) {
    engine::Log::Error(">>> " + TypeName() + ": the default character '" + defaultCharacter + "' plays instead");
    created = CreateCharacter(defaultCharacter);
  }
  if (!created) {
    engine::Log::Error(">>> " + TypeName() + ": no character template could be created");
    return false;
  }
  player = created;
  playerController = created->GetComponent<PlayerController>();
  // Logged but not fatal: the method still returns true and the level runs with playerController
  // null, so users of that field must check it.
  if (!playerController)
    engine::Log::Error(">>> " + TypeName() + ": the character '" + created->name + "' has no PlayerController");
  return true;
}

engine::GameObject* OfflineModeDriver::SpawnOneEnemy() {
  if (enemiesNames.empty() || enemySpawnpoints.empty()) {
    // A wave calls this once per enemy, so without the flag a wave of 8 would log the same error
    // eight times.
    if (!warnedNoEnemies_) {
      engine::Log::Error(">>> " + TypeName() + ": the scene lists no enemy names or no enemy spawn points");
      warnedNoEnemies_ = true;
    }
    return nullptr;
  }
  // Name and point are drawn independently and with repeats, so several enemies of a wave can
  // share a point.
  const std::string& name =
      enemiesNames[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(enemiesNames.size())))];
  engine::Transform* at =
      enemySpawnpoints[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(enemySpawnpoints.size())))].get();
  engine::Prefab prefab = engine::Resources::Load(EnemyFolder() + name);
  if (!prefab) return nullptr;
  if (!at) {
    engine::Log::Error(">>> " + TypeName() + ": an enemy spawn point is missing");
    return nullptr;
  }
  return engine::Instantiate(prefab, at->position(), at->rotation());
}

ENGINE_COMPONENT(OfflineModeDriver) {
  FIELD(spawnpoint);
  FIELD(player);
  FIELD(playerController);
  FIELD(EnemiesAlive);
  FIELD(enemiesNames);
  FIELD(enemySpawnpoints);
  FIELD(levelStartPanel);
  FIELD(levelText);
  FIELD(defaultCharacter);
}
