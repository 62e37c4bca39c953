/*
 * Passes a component's requests on to its owner object and to the current World, which runs the
 * routines and delayed calls. The owner is used unchecked, so names, tags and the active state can
 * be asked only once the component is attached; routines and Invoke also need a current world.
 */
#include "engine/Component.h"

#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/World.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

std::string Component::TypeName() const { return type_ ? type_->name : typeid(*this).name(); }

void Component::SetEnabled(bool enabled) {
  // Setting the same state again must not notify the world twice. The flag changes before the
  // notice, so the world's handler already reads the new state.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  GameObject::StructureChanged();
  if (auto* world = World::Current()) world->OnEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

RoutineHandle Component::StartCoroutine(Routine routine) {
  return World::Current()->StartRoutine(this, std::move(routine));
}

void Component::StopCoroutine(const RoutineHandle& handle) { World::Current()->StopRoutine(handle); }

void Component::StopAllCoroutines() { World::Current()->StopRoutines(this); }

void Component::Invoke(std::string_view method, float delaySeconds) {
  World::Current()->InvokeLater(this, std::string(method), delaySeconds);
}

// True means the method was found and called, not that it succeeded.
bool Component::CallMethod(std::string_view method) {
  const MethodInfo* m = type_ ? type_->FindMethod(method) : nullptr;
  if (!m) return false;
  World::SafeCall(this, m->name.c_str(), [&] { m->call(*this); });
  return true;
}

}  // namespace engine
