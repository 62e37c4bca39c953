#pragma once
// The component registry: every component type registers its name, its
// serialised fields and its callable methods with ENGINE_COMPONENT, so scene and
// template documents can create it by name and fill it, and animation events and
// delayed calls can reach its methods by name.
//
//   ENGINE_COMPONENT(HealthBox) {
//     FIELD(healthBox);
//     FIELD(healthBoxOpened);
//     METHOD(Open);
//   }

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

using Json = nlohmann::json;

// Resolves "Root/Child" paths of the document being spawned.
class LoadContext {
 public:
  explicit LoadContext(std::string document) : document_(std::move(document)) {}
  void Add(const std::string& path, GameObject* object) { paths_.emplace(path, object); }
  GameObject* Find(const std::string& path) const;
  const std::string& document() const { return document_; }

 private:
  std::string document_;
  std::unordered_map<std::string, GameObject*> paths_;
};

// How a field's value is read from a document. The default uses the JSON
// library's conversions (numbers, texts, flags, enums as integers, records with
// a from_json); engine types have their own forms below.
template <class T, class Enable = void>
struct FieldIO {
  static void Read(const Json& j, T& value, LoadContext&) { j.get_to(value); }
};

template <>
struct FieldIO<Vector2> {
  static void Read(const Json& j, Vector2& v, LoadContext&);
};
template <>
struct FieldIO<Vector3> {
  static void Read(const Json& j, Vector3& v, LoadContext&);
};
template <>
struct FieldIO<Vector4> {
  static void Read(const Json& j, Vector4& v, LoadContext&);
};
// [x, y, z] Euler degrees or [x, y, z, w] quaternion.
template <>
struct FieldIO<Quaternion> {
  static void Read(const Json& j, Quaternion& q, LoadContext&);
};
// [r, g, b], [r, g, b, a] or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldIO<Color> {
  static void Read(const Json& j, Color& c, LoadContext&);
};

template <class T>
struct FieldIO<std::vector<T>> {
  static void Read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
    v.clear();
    if (j.is_null()) return;
    for (auto& item : j) {
      T value{};
      FieldIO<T>::Read(item, value, ctx);
      v.push_back(std::move(value));
    }
  }
};

// A reference to an object or component of the same document, written as its path.
template <class T>
struct FieldIO<Ref<T>> {
  static void Read(const Json& j, Ref<T>& v, LoadContext& ctx) {
    v = nullptr;
    if (j.is_null()) return;
    std::string path = j.get<std::string>();
    GameObject* o = ctx.Find(path);
    if (!o) {
      Log::Warning("Reference '" + path + "' not found in " + ctx.document());
      return;
    }
    if constexpr (std::is_same_v<T, GameObject>) {
      v = o;
    } else if constexpr (std::is_same_v<T, Transform>) {
      v = o->transform();
    } else {
      T* c = o->GetComponent<T>();
      if (!c) Log::Warning("Object '" + path + "' in " + ctx.document() + " has no component of the referenced type");
      v = c;
    }
  }
};

class Component;

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const Json&, LoadContext&)> read;
};

struct MethodInfo {
  std::string name;
  std::function<void(Component&)> call;
};

struct ComponentType {
  // The per-frame calls a type has its own body for.
  enum Phase : unsigned { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4, kAllPhases = 7 };

  std::string name;
  unsigned phases = kAllPhases;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::vector<std::type_index> bases;

  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
};

// A component node's members matched to its type's fields once, so a
// template spawned again and again looks no field up by name.
struct FieldPlan {
  struct Step {
    const std::string* key;
    const Json* value;
    const FieldInfo* field;  // null: the type has no such field
  };
  std::vector<Step> steps;  // in the node's order, without "type" and "enabled"

  static FieldPlan For(const ComponentType& type, const Json& node);
};

template <class T>
class TypeBuilder {
 public:
  using Self = T;
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  template <class M>
  void Field(const char* name, M T::*member) {
    type_.fields.push_back({name, [member](Component& c, const Json& j, LoadContext& ctx) {
                              FieldIO<M>::Read(j, static_cast<T&>(c).*member, ctx);
                            }});
  }
  void Method(const char* name, void (T::*method)()) {
    type_.methods.push_back({name, [method](Component& c) { (static_cast<T&>(c).*method)(); }});
  }
  // Fields and methods of a registered base class apply to this type too.
  template <class B>
  void Base() {
    type_.bases.emplace_back(typeid(B));
  }

 private:
  ComponentType& type_;
};

template <class T>
void Reflect(TypeBuilder<T>& r);

// Whether T (or a base between it and Component) declares its own body of a
// per-frame call. An override the registry cannot see (not public) counts as one.
template <class T>
constexpr unsigned PhasesOf() {
  unsigned phases = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; })
    phases |= ComponentType::kUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; })
    phases |= ComponentType::kLateUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>; })
    phases |= ComponentType::kFixedUpdate;
  return phases;
}

class ComponentRegistry {
 public:
  static const ComponentType* Find(std::string_view name);
  static const ComponentType* Find(std::type_index type);
  static std::vector<std::string> Names();

  template <class T>
  static bool Add(const char* name) {
    auto type = std::make_unique<ComponentType>();
    // Engine types are written without their namespace in documents.
    std::string_view n = name;
    if (n.substr(0, 8) == "engine::") n.remove_prefix(8);
    type->name = std::string(n);
    type->type = typeid(T);
    type->phases = PhasesOf<T>();
    if constexpr (!std::is_abstract_v<T>) {
      type->create = [] { return std::unique_ptr<Component>(new T()); };
    }
    TypeBuilder<T> builder(*type);
    Reflect<T>(builder);
    Insert(std::move(type));
    return true;
  }

  // Reads the fields present in a component node; unknown members are reported.
  static void ReadFields(Component& component, const ComponentType& type, const Json& node, LoadContext& ctx);
  static void ReadFields(Component& component, const ComponentType& type, const FieldPlan& plan, LoadContext& ctx);

 private:
  static void Insert(std::unique_ptr<ComponentType> type);
};

}  // namespace engine

#define ENGINE_CAT_INNER(a, b) a##b
#define ENGINE_CAT(a, b) ENGINE_CAT_INNER(a, b)

#define ENGINE_COMPONENT(Type)                                                                  \
  template <>                                                                                   \
  void engine::Reflect<Type>(engine::TypeBuilder<Type> & r);                                    \
  [[maybe_unused]] static const bool ENGINE_CAT(engine_registered_, __LINE__) =                 \
      engine::ComponentRegistry::Add<Type>(#Type);                                              \
  template <>                                                                                   \
  void engine::Reflect<Type>([[maybe_unused]] engine::TypeBuilder<Type> & r)

#define FIELD(name) r.Field(#name, &std::remove_reference_t<decltype(r)>::Self::name)
#define METHOD(name) r.Method(#name, &std::remove_reference_t<decltype(r)>::Self::name)
#define BASE(Type) r.template Base<Type>()
