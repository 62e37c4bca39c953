/*
 * Keeps the table of component types and fills component fields from JSON nodes. Insert files each
 * type under its name and its C++ type; FieldPlan::For matches a node's keys to fields through
 * FindField, and ReadFields then runs the matched readers. The FieldIO readers turn JSON arrays
 * and colour strings into engine values.
 */
#include "engine/Reflection.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/Component.h"

namespace engine {

namespace {
struct Registry {
  std::vector<std::unique_ptr<ComponentType>> types;
  std::unordered_map<std::string, ComponentType*> byName;
  std::unordered_map<std::type_index, ComponentType*> byType;
};
// Built on first use, because ENGINE_COMPONENT registers types from static initialisers, whose
// order across source files is not fixed.
Registry& TheRegistry() {
  static Registry r;
  return r;
}

// A missing or non-numeric element gives the fallback instead of throwing, so a short array such
// as [1, 2] reads as the vector (1, 2, 0).
float Num(const Json& j, size_t i, float fallback = 0) {
  return i < j.size() && j[i].is_number() ? j[i].get<float>() : fallback;
}
}  // namespace

GameObject* LoadContext::Find(const std::string& path) const {
  auto it = paths_.find(path);
  return it == paths_.end() ? nullptr : it->second;
}

void FieldIO<Vector2>::Read(const Json& j, Vector2& v, LoadContext&) { v = {Num(j, 0), Num(j, 1)}; }
void FieldIO<Vector3>::Read(const Json& j, Vector3& v, LoadContext&) { v = {Num(j, 0), Num(j, 1), Num(j, 2)}; }
void FieldIO<Vector4>::Read(const Json& j, Vector4& v, LoadContext&) {
  v = {Num(j, 0), Num(j, 1), Num(j, 2), Num(j, 3)};
}

void FieldIO<Quaternion>::Read(const Json& j, Quaternion& q, LoadContext&) {
  if (j.size() == 4) {
    // Documents put w last but the GLM constructor takes it first, hence index 3 up front.
    // Normalising lets hand-written values be slightly off unit length.
    q = glm::normalize(Quaternion(Num(j, 3), Num(j, 0), Num(j, 1), Num(j, 2)));
  } else {
    q = math::Euler(Num(j, 0), Num(j, 1), Num(j, 2));
  }
}

void FieldIO<Color>::Read(const Json& j, Color& c, LoadContext&) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    // These defaults stand for a string of any other length, which therefore reads as opaque
    // white. "#ff8000" loses its hash, scans as 255, 128, 0 and becomes about (1, 0.5, 0, 1).
    unsigned r = 255, g = 255, b = 255, a = 255;
    if (s.size() == 6) {
      std::sscanf(s.c_str(), "%02x%02x%02x", &r, &g, &b);
    } else if (s.size() == 8) {
      std::sscanf(s.c_str(), "%02x%02x%02x%02x", &r, &g, &b, &a);
    }
    c = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    return;
  }
  c = {Num(j, 0, 1), Num(j, 1, 1), Num(j, 2, 1), Num(j, 3, 1)};
}

// A type's own fields come before those of its bases, so a redeclared name hides the inherited
// one. Bases are searched depth first in declared order and looked up at call time, so a base may
// register after its derived type; an unregistered one is skipped.
const FieldInfo* ComponentType::FindField(std::string_view field) const {
  for (auto& f : fields) {
    if (f.name == field) return &f;
  }
  for (auto& b : bases) {
    if (auto* base = ComponentRegistry::Find(b)) {
      if (auto* f = base->FindField(field)) return f;
    }
  }
  return nullptr;
}

const MethodInfo* ComponentType::FindMethod(std::string_view method) const {
  for (auto& m : methods) {
    if (m.name == method) return &m;
  }
  for (auto& b : bases) {
    if (auto* base = ComponentRegistry::Find(b)) {
      if (auto* m = base->FindMethod(method)) return m;
    }
  }
  return nullptr;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  auto& r = TheRegistry();
  auto it = r.byName.find(std::string(name));
  return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
  auto& r = TheRegistry();
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& t : TheRegistry().types) out.push_back(t->name);
  std::sort(out.begin(), out.end());
  return out;
}

void ComponentRegistry::Insert(std::unique_ptr<ComponentType> type) {
  auto& r = TheRegistry();
  // The maps hold plain pointers, taken before the move below; they stay valid as the vector grows
  // because each type has its own allocation. Registering a name again redirects the lookup to the
  // newer type.
  r.byName[type->name] = type.get();
  r.byType[type->type] = type.get();
  r.types.push_back(std::move(type));
}

FieldPlan FieldPlan::For(const ComponentType& type, const Json& node) {
  FieldPlan plan;
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string& key = it.key();
    if (key == "type" || key == "enabled") continue;
    // Steps point into the node and the type's field list, so both must outlive the plan and stay
    // unchanged. An unknown key is kept with a null field for ReadFields to report.
    plan.steps.push_back({&key, &it.value(), type.FindField(key)});
  }
  return plan;
}

void ComponentRegistry::ReadFields(Component& component, const ComponentType& type, const Json& node,
                                   LoadContext& ctx) {
  ReadFields(component, type, FieldPlan::For(type, node), ctx);
}

void ComponentRegistry::ReadFields(Component& component, const ComponentType& type, const FieldPlan& plan,
                                   LoadContext& ctx) {
  for (const FieldPlan::Step& step : plan.steps) {
    if (!step.field) {
      Log::Warning("Unknown field '" + *step.key + "' of " + type.name + " in " + ctx.document());
      continue;
    }
    // Caught per field, so one bad value is logged and the remaining fields are still read.
    try {
      step.field->read(component, *step.value, ctx);
    } catch (const std::exception& e) {
      Log::Error("Bad value for " + type.name + "." + *step.key + " in " + ctx.document() + ": " + e.what());
    }
  }
}

}  // namespace engine
