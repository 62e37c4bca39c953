#pragma once
// Creates scene objects from object templates, locally or through the
// multiplayer service. Every form gives the identity rotation; a form without a
// position places the object at the origin.

#include <concepts>
#include <functional>
#include <string>

#include "core/Services.h"
#include "engine/Component.h"
#include "engine/Resources.h"

class GameFactory : public IService {
 public:
  engine::GameObject* SpawnLocalObject(const std::string& name);
  engine::GameObject* SpawnLocalObject(const std::string& name, const engine::Vector3& position);
  engine::GameObject* SpawnLocalObject(const engine::Prefab& prefab);
  engine::GameObject* SpawnLocalObject(const engine::Prefab& prefab, const engine::Vector3& position);
  // A copy of a live scene object (for example a hidden line template).
  engine::GameObject* SpawnLocalObject(engine::GameObject* original);

  template <class T>
  T* SpawnLocalObject(const std::string& name) {
    return Component<T>(SpawnLocalObject(name));
  }
  template <class T>
  T* SpawnLocalObject(const std::string& name, const engine::Vector3& position) {
    return Component<T>(SpawnLocalObject(name, position));
  }
  template <class T>
  T* SpawnLocalObject(const engine::Prefab& prefab) {
    return Component<T>(SpawnLocalObject(prefab));
  }
  template <class T>
  T* SpawnLocalObject(const engine::Prefab& prefab, const engine::Vector3& position) {
    return Component<T>(SpawnLocalObject(prefab, position));
  }
  template <class T>
  T* SpawnLocalObjectFrom(T* component) {
    return component ? Component<T>(SpawnLocalObject(component->gameObject())) : nullptr;
  }
  // A copy of the object that carries the component, at the origin: the copy's T.
  template <class T>
    requires std::derived_from<T, engine::Component>
  T* SpawnLocalObject(T* component) {
    return SpawnLocalObjectFrom(component);
  }

  engine::GameObject* SpawnOnlineObject(const std::string& name);
  engine::GameObject* SpawnOnlineObject(const std::string& name, const engine::Vector3& position);
  template <class T>
  T* SpawnOnlineObject(const std::string& name) {
    return Component<T>(SpawnOnlineObject(name));
  }
  template <class T>
  T* SpawnOnlineObject(const std::string& name, const engine::Vector3& position) {
    return Component<T>(SpawnOnlineObject(name, position));
  }

  // The multiplayer service's networked instantiation (resource path, position);
  // set by the online layer. Without it a networked spawn fails with an error.
  static inline std::function<engine::GameObject*(const std::string&, const engine::Vector3&)> SpawnWithNetwork;

 private:
  template <class T>
  static T* Component(engine::GameObject* o) {
    return o ? o->GetComponent<T>() : nullptr;
  }
  engine::GameObject* SpawnFromResources(const std::string& name, const engine::Vector3& position);
  engine::GameObject* InstantiateObject(const engine::Prefab& prefab, const engine::Vector3& position);
};
