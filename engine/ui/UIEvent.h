#pragma once
// Widget events (a button's click, a toggle's or slider's value change, an
// input field's submit...). Two kinds of listeners: calls bound in the document
// ("persistent": an object path and a method name) and listeners added from
// code. Persistent calls run first, then code listeners, in the order added.
//
// In a document an event is a list of calls:
//   "onClick": [{"target": "Canvas/Menu", "method": "OpenShop"},
//               {"target": "Canvas/Menu", "type": "FractionManager", "method": "ChangeFraction", "arg": 1}]
// A call reaches a method registered with METHOD (no argument) or with
// UI_METHOD / UIMethods::Add (one argument: bool, int, float, string, Vector2 or
// PointerEventData&). With "arg" the fixed value is passed; otherwise the
// event's own value (a toggle's state, a slider's value...).

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/ui/EventData.h"

namespace engine {

using UIArg = std::variant<std::monostate, bool, int, float, std::string, Vector2, PointerEventData*>;

struct PersistentCall {
  Ref<GameObject> target;
  std::string type;    // component type name; empty: the first component with the method
  std::string method;
  UIArg arg;           // the fixed argument, or monostate
  std::string targetPath;  // as written, for messages

  void Invoke(const UIArg& eventValue) const;
};

template <>
struct FieldIO<PersistentCall> {
  static void Read(const Json& j, PersistentCall& call, LoadContext& ctx);
};

// Methods with one argument that persistent calls can reach.
class UIMethods {
 public:
  using Caller = std::function<bool(Component&, const UIArg&)>;  // false: not this component's type

  template <class T, class A>
  static bool Add(const char* name, void (T::*method)(A)) {  // name: a string literal
    using Plain = std::remove_cvref_t<A>;
    Register(name, [method, name](Component& c, const UIArg& arg) {
      T* t = dynamic_cast<T*>(&c);
      if (!t) return false;
      World::SafeCall(&c, name, [&] {
        if constexpr (std::is_same_v<Plain, PointerEventData>) {
          PointerEventData* data =
              std::holds_alternative<PointerEventData*>(arg) ? std::get<PointerEventData*>(arg) : nullptr;
          PointerEventData blank;
          (t->*method)(data ? *data : blank);
        } else {
          Plain value{};
          Convert(arg, value);
          (t->*method)(value);
        }
      });
      return true;
    });
    return true;
  }

  // Calls the named one-argument method on c; false when c has none by that name.
  static bool Call(Component& c, std::string_view name, const UIArg& arg);

  static void Convert(const UIArg& arg, bool& out);
  static void Convert(const UIArg& arg, int& out);
  static void Convert(const UIArg& arg, float& out);
  static void Convert(const UIArg& arg, std::string& out);
  static void Convert(const UIArg& arg, Vector2& out);

 private:
  static void Register(const char* name, Caller caller);
};

#define UI_METHOD(Type, Name) \
  [[maybe_unused]] static const bool ENGINE_CAT(ui_method_, __LINE__) = engine::UIMethods::Add(#Name, &Type::Name)

namespace ui_detail {
inline UIArg ToArg() { return {}; }
inline UIArg ToArg(bool v) { return v; }
inline UIArg ToArg(int v) { return v; }
inline UIArg ToArg(float v) { return v; }
inline UIArg ToArg(const std::string& v) { return v; }
inline UIArg ToArg(Vector2 v) { return v; }
inline UIArg ToArg(PointerEventData& v) { return &v; }
}  // namespace ui_detail

template <class... Args>
class UIEvent {
 public:
  using Handler = std::function<void(Args...)>;

  std::vector<PersistentCall> persistent;

  // With an owner, the listener is dropped once the owner is destroyed.
  int AddListener(Handler handler, const Object* owner = nullptr) { return runtime_.AddListener(std::move(handler), owner); }
  void RemoveListener(int token) { runtime_.RemoveListener(token); }
  // Code listeners only; the document's calls stay.
  void RemoveAllListeners() { runtime_.RemoveAllListeners(); }
  int GetPersistentEventCount() const { return static_cast<int>(persistent.size()); }

  void Invoke(Args... args) {
    if (!persistent.empty()) {
      UIArg value = ui_detail::ToArg(args...);
      // A copy: a call may change the list (a listener that rebinds the button).
      auto calls = persistent;
      for (const PersistentCall& call : calls) call.Invoke(value);
    }
    runtime_.Invoke(args...);
  }

 private:
  Event<Args...> runtime_;
};

template <class... Args>
struct FieldIO<UIEvent<Args...>> {
  static void Read(const Json& j, UIEvent<Args...>& e, LoadContext& ctx) {
    FieldIO<std::vector<PersistentCall>>::Read(j, e.persistent, ctx);
  }
};

}  // namespace engine
