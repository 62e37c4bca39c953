#pragma once
// A weak handle to a component by an interface it implements, for the places
// where the character talks to components that live in other subsystems. It
// reads as empty once the component is destroyed. In documents it is written
// like any reference, as the path of an object; the first component of that
// object implementing the interface is taken.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Reflection.h"

template <class I>
class InterfaceRef {
 public:
  InterfaceRef() = default;
  InterfaceRef(std::nullptr_t) {}
  explicit InterfaceRef(engine::Component* component) { Set(component); }

  void Set(engine::Component* component) {
    I* cast = component ? dynamic_cast<I*>(component) : nullptr;
    ref_ = cast ? component : nullptr;
    ptr_ = cast;
  }
  I* get() const { return ref_ ? ptr_ : nullptr; }
  I* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  engine::Component* component() const { return ref_.get(); }

  // The first component of the object implementing I.
  static InterfaceRef FindOn(const engine::GameObject* object) {
    if (!object) return {};
    for (auto& c : object->components()) {
      if (c->IsDestroyRequested()) continue;
      if (dynamic_cast<I*>(c.get())) return InterfaceRef(c.get());
    }
    return {};
  }
  // Depth first over the object and its active children.
  static InterfaceRef FindInChildren(const engine::GameObject* object) {
    if (!object || !object->activeInHierarchy()) return {};
    if (InterfaceRef found = FindOn(object)) return found;
    for (int i = 0; i < object->childCount(); ++i) {
      if (InterfaceRef found = FindInChildren(object->child(i))) return found;
    }
    return {};
  }

 private:
  engine::Ref<engine::Component> ref_;
  I* ptr_ = nullptr;
};

template <class I>
struct engine::FieldIO<InterfaceRef<I>> {
  static void Read(const Json& j, InterfaceRef<I>& v, LoadContext& ctx) {
    v = nullptr;
    if (j.is_null()) return;
    std::string path = j.get<std::string>();
    GameObject* o = ctx.Find(path);
    if (!o) {
      Log::Warning("Reference '" + path + "' not found in " + ctx.document());
      return;
    }
    v = InterfaceRef<I>::FindOn(o);
    if (!v) Log::Warning("Object '" + path + "' in " + ctx.document() + " has no component of the referenced kind");
  }
};
