/*
 * Builds scene objects around a transform made in the constructor, and reports active-flag changes
 * and added components to the current World, if there is one. Parent and child queries go through
 * the transform, which holds the tree. Cached active state is checked against a generation counter
 * shared by all objects.
 */
#include "engine/GameObject.h"

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace engine {

GameObject::GameObject(std::string n) : name(std::move(n)) {
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  t->awoken_ = true;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  // The counter starts at 1 and the stored generation at 0, so the first call computes. A stale
  // parent refreshes itself in the recursion.
  if (activeCachedAt_ != hierarchyGeneration_) {
    const GameObject* parent = parentObject();
    activeCache_ = activeSelf_ && (!parent || parent->activeInHierarchy());
    activeCachedAt_ = hierarchyGeneration_;
  }
  return activeCache_;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Read before the flag flips, since the World needs the state from before the change.
  bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  HierarchyChanged();
  if (constructing_) return;
  if (auto* world = World::Current()) world->OnActiveChanged(this, wasActive);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->gameObject_ = this;
  // Stays null for an unregistered class, which SendMessage then passes over.
  if (!raw->type_) raw->type_ = ComponentRegistry::Find(std::type_index(typeid(*raw)));
  components_.push_back(std::move(component));
  StructureChanged();
  if (auto* world = World::Current()) world->OnComponentAdded(raw);
  return raw;
}

int GameObject::SendMessage(std::string_view method) {
  int called = 0;
  // Weak handles, because a called method may add or destroy components while the loop runs.
  std::vector<Ref<Component>> targets;
  for (auto& c : components_) targets.emplace_back(c.get());
  for (auto& ref : targets) {
    Component* c = ref.get();
    if (!c || c->IsDestroyRequested() || !c->type()) continue;
    if (const MethodInfo* m = c->type()->FindMethod(method)) {
      ++called;
      World::SafeCall(c, m->name.c_str(), [&] { m->call(*c); });
    }
  }
  return called;
}

int GameObject::childCount() const { return transform_->childCount(); }

GameObject* GameObject::child(int index) const {
  Transform* t = transform_->GetChild(index);
  return t ? t->gameObject() : nullptr;
}

GameObject* GameObject::parentObject() const {
  return transform_->parent() ? transform_->parent()->gameObject() : nullptr;
}

void GameObject::CollectHierarchy(std::vector<GameObject*>& out) {
  out.push_back(this);
  for (Transform* child : transform_->children()) child->gameObject()->CollectHierarchy(out);
}

}  // namespace engine
