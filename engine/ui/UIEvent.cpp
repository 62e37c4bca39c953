/*
 * Carries event calls from a document to component methods. Reading a call resolves its target
 * path and fixed argument at load time; invoking it later picks the value to pass and searches the
 * target's components for one that takes the method. Methods with one argument are found in a
 * shared table from method name to callers, filled by Register and searched by Call, while the
 * others go through the component's own CallMethod. The Convert overloads fit the value to the
 * parameter type.
 */
#include "engine/ui/UIEvent.h"

#include <cmath>
#include <map>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

namespace {

// A function-local static is built on first use, so UI_METHOD registrations running during static
// initialisation find it ready.
std::map<std::string, std::vector<UIMethods::Caller>, std::less<>>& Methods() {
  static std::map<std::string, std::vector<UIMethods::Caller>, std::less<>> m;
  return m;
}

// Follows base names through the registry; an unknown base ends its branch, and the depth limit
// stops a cycle of bases.
bool IsOfType(const ComponentType* t, std::string_view name, int depth = 0) {
  if (!t || depth > 16) return false;
  if (t->name == name) return true;
  for (auto& b : t->bases) {
    if (IsOfType(ComponentRegistry::Find(b), name, depth + 1)) return true;
  }
  return false;
}

UIArg ArgFromJson(const Json& j) {
  if (j.is_boolean()) return j.get<bool>();
  // Must precede is_number, which also accepts integers: 1 becomes an int, 1.5 a float.
  if (j.is_number_integer()) return j.get<int>();
  if (j.is_number()) return j.get<float>();
  if (j.is_string()) return j.get<std::string>();
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
    return Vector2(j[0].get<float>(), j[1].get<float>());
  // Anything else stays monostate, so Invoke passes the event's own value as if no arg were given.
  return {};
}

}  // namespace

void FieldIO<PersistentCall>::Read(const Json& j, PersistentCall& call, LoadContext& ctx) {
  call = PersistentCall{};
  if (!j.is_object()) throw std::invalid_argument("an event call is an object {target, method}");
  call.method = j.value("method", std::string());
  call.type = j.value("type", std::string());
  if (call.method.empty()) throw std::invalid_argument("an event call needs a method");
  if (j.contains("arg")) call.arg = ArgFromJson(j["arg"]);
  if (j.contains("target") && j["target"].is_string()) {
    call.targetPath = j["target"].get<std::string>();
    call.target = ctx.Find(call.targetPath);
    // A missing target does not fail the load; the kept path lets Invoke name it in its error.
    if (!call.target) Log::Warning("Event target '" + call.targetPath + "' not found in " + ctx.document());
  } else {
    throw std::invalid_argument("an event call needs a target path");
  }
}

void PersistentCall::Invoke(const UIArg& eventValue) const {
  GameObject* o = target.get();
  if (!o) {
    Log::Error("Event call " + method + ": its target '" + targetPath + "' does not exist");
    return;
  }
  const UIArg& value = std::holds_alternative<std::monostate>(arg) ? eventValue : arg;
  bool hasValue = !std::holds_alternative<std::monostate>(value);
  // SetActive belongs to the object, not to a component, so it is handled before the search. With
  // no value, Convert gives false and the object is deactivated.
  if ((type.empty() || type == "GameObject") && method == "SetActive") {
    bool active = false;
    UIMethods::Convert(value, active);
    o->SetActive(active);
    return;
  }
  // A copy: a call may add or remove components.
  std::vector<Component*> comps;
  for (auto& c : o->components()) {
    if (!c->IsDestroyRequested()) comps.push_back(c.get());
  }
  for (Component* c : comps) {
    if (!type.empty() && !IsOfType(c->type(), type)) continue;
    // With a value the one-argument form is tried first, without one the plain form. The first
    // component that accepts ends the search.
    if (hasValue) {
      if (UIMethods::Call(*c, method, value) || c->CallMethod(method)) return;
    } else {
      if (c->CallMethod(method) || UIMethods::Call(*c, method, value)) return;
    }
  }
  Log::Error("Event call: no method " + (type.empty() ? "" : type + ".") + method + " on '" + o->name + "'");
}

void UIMethods::Register(const char* name, Caller caller) { Methods()[name].push_back(std::move(caller)); }

bool UIMethods::Call(Component& c, std::string_view name, const UIArg& arg) {
  auto& m = Methods();
  auto it = m.find(name);
  if (it == m.end()) return false;
  // Classes may share a method name; a caller returns false for a component of another type, and
  // the next is tried.
  for (auto& caller : it->second) {
    if (caller(c, arg)) return true;
  }
  return false;
}

void UIMethods::Convert(const UIArg& arg, bool& out) {
  if (auto* b = std::get_if<bool>(&arg)) out = *b;
  else if (auto* i = std::get_if<int>(&arg)) out = *i != 0;
  else if (auto* f = std::get_if<float>(&arg)) out = *f != 0;
  else if (auto* s = std::get_if<std::string>(&arg)) out = *s == "true" || *s == "True" || *s == "1";
  else out = false;
}

// Floats truncate toward zero (2.9 gives 2); NaN and infinity become 0 because casting them is
// undefined.
void UIMethods::Convert(const UIArg& arg, int& out) {
  if (auto* i = std::get_if<int>(&arg)) out = *i;
  else if (auto* b = std::get_if<bool>(&arg)) out = *b ? 1 : 0;
  else if (auto* f = std::get_if<float>(&arg)) out = std::isfinite(*f) ? static_cast<int>(*f) : 0;
  else if (auto* s = std::get_if<std::string>(&arg)) out = std::atoi(s->c_str());
  else out = 0;
}

void UIMethods::Convert(const UIArg& arg, float& out) {
  if (auto* f = std::get_if<float>(&arg)) out = *f;
  else if (auto* i = std::get_if<int>(&arg)) out = static_cast<float>(*i);
  else if (auto* b = std::get_if<bool>(&arg)) out = *b ? 1.f : 0.f;
  else if (auto* s = std::get_if<std::string>(&arg)) out = std::strtof(s->c_str(), nullptr);
  else out = 0;
}

// Booleans are written as "True" or "False", which the bool overload reads back; 0.5f becomes
// "0.500000".
void UIMethods::Convert(const UIArg& arg, std::string& out) {
  if (auto* s = std::get_if<std::string>(&arg)) out = *s;
  else if (auto* i = std::get_if<int>(&arg)) out = std::to_string(*i);
  else if (auto* b = std::get_if<bool>(&arg)) out = *b ? "True" : "False";
  else if (auto* f = std::get_if<float>(&arg)) out = std::to_string(*f);
  else out.clear();
}

void UIMethods::Convert(const UIArg& arg, Vector2& out) {
  if (auto* v = std::get_if<Vector2>(&arg)) out = *v;
  else out = {0, 0};
}

}  // namespace engine
