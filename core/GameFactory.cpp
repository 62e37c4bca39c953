/*
 * Funnels the local spawns into engine::Instantiate: a name is first loaded as a template by
 * SpawnFromResources, then takes the same path as a ready template through InstantiateObject.
 * Networked spawns bypass both and go to the SpawnWithNetwork hook.
 */
#include "core/GameFactory.h"

#include "engine/Log.h"
#include "engine/World.h"

using engine::GameObject;
using engine::Vector3;

GameObject* GameFactory::SpawnLocalObject(const std::string& name) { return SpawnFromResources(name, Vector3(0)); }
GameObject* GameFactory::SpawnLocalObject(const std::string& name, const Vector3& position) {
  return SpawnFromResources(name, position);
}
GameObject* GameFactory::SpawnLocalObject(const engine::Prefab& prefab) { return InstantiateObject(prefab, Vector3(0)); }
GameObject* GameFactory::SpawnLocalObject(const engine::Prefab& prefab, const Vector3& position) {
  return InstantiateObject(prefab, position);
}

// The clone does not keep the position or rotation of its original; a caller that wants them must
// set them afterwards.
GameObject* GameFactory::SpawnLocalObject(GameObject* original) {
  return engine::Instantiate(original, Vector3(0), engine::math::Identity());
}

GameObject* GameFactory::SpawnOnlineObject(const std::string& name) { return SpawnOnlineObject(name, Vector3(0)); }

GameObject* GameFactory::SpawnOnlineObject(const std::string& name, const Vector3& position) {
  // Calling an empty std::function would throw, so a spawn without the hook is logged and gives
  // null, which the typed forms pass on as null.
  if (!SpawnWithNetwork) {
    engine::Log::Error("Networked spawn of '" + name + "' without a multiplayer connection");
    return nullptr;
  }
  return SpawnWithNetwork(name, position);
}

GameObject* GameFactory::SpawnFromResources(const std::string& name, const Vector3& position) {
  return InstantiateObject(engine::Resources::Load(name), position);
}

GameObject* GameFactory::InstantiateObject(const engine::Prefab& prefab, const Vector3& position) {
  return engine::Instantiate(prefab, position, engine::math::Identity());
}
