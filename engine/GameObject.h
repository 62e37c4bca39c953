#pragma once
// Scene objects: a name, a tag, a layer, an active flag, a transform (parent and
// ordered children) and components. Objects are owned by the World.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Component;
class Transform;
struct ObjectSource;

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform* transform() const { return transform_; }
  bool activeSelf() const { return activeSelf_; }
  // Active itself and every parent up to the root; kept until an active flag or
  // a parent anywhere changes.
  bool activeInHierarchy() const;
  // Every change of an active flag or of a parent calls this (engine code).
  static void HierarchyChanged() {
    ++hierarchyGeneration_;
    ++structureGeneration_;
  }
  // What the object tree holds changed: a parent or an active flag, a
  // component added, enabled, disabled or to be destroyed, an object to be
  // destroyed, a sibling order (engine code). Whoever keeps what it found in
  // the tree (the interface's layout roots) looks again when this moves.
  static void StructureChanged() { ++structureGeneration_; }
  static unsigned long structureGeneration() { return structureGeneration_; }
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  // Index of the scene the object belongs to; World::kDontDestroyScene once marked.
  int sceneHandle() const { return sceneHandle_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  Component* AddComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  int childCount() const;
  GameObject* child(int index) const;  // null when out of range
  GameObject* parentObject() const;

  // Calls the registered method of that name on every component that has one.
  int SendMessage(std::string_view method);

  // The document node the object was made from (for copies of a live object).
  const std::shared_ptr<const ObjectSource>& source() const { return source_; }

 private:
  friend class World;
  friend class Transform;
  void CollectHierarchy(std::vector<GameObject*>& out);

  Transform* transform_ = nullptr;
  bool activeSelf_ = true;
  static inline unsigned long hierarchyGeneration_ = 1;
  static inline unsigned long structureGeneration_ = 1;
  mutable unsigned long activeCachedAt_ = 0;  // the generation activeCache_ belongs to
  mutable bool activeCache_ = false;
  int sceneHandle_ = 0;
  bool constructing_ = false;  // inside a document spawn: lifecycle waits for the batch
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<const ObjectSource> source_;
};

}  // namespace engine

#include "engine/Transform.h"

namespace engine {

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = component.get();
  AddComponent(std::move(component));
  return raw;
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_) {
    if (c->IsDestroyRequested()) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_) {
    if (c->IsDestroyRequested()) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (int i = 0; i < childCount(); ++i) {
    if (auto* t = child(i)->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (auto* t : GetComponents<T>()) out.push_back(t);
  for (int i = 0; i < childCount(); ++i) {
    auto sub = child(i)->GetComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parentObject()) {
    if (auto* t = o->GetComponent<T>()) return t;
  }
  return nullptr;
}

}  // namespace engine
