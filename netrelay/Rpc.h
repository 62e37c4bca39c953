#pragma once
// Remote calls by name. A component type registers its handlers once:
//
//   NETRELAY_RPC(RoomPingChecker, AddPlayerPing);   // void AddPlayerPing(int16_t viewId, int16_t ping)
//   NETRELAY_RPC(OpenWorldMap, SendChatMessageRPC); // void (const std::string&, const std::string&, const netrelay::MessageInfo&)
//
// A call that arrives through a view runs the handler of that name on every
// component of the view's object that has one. The arguments are checked
// against the handler's parameter types exactly (a byte is not an int); a
// handler may take a last `const MessageInfo&` with the sender's player record.
// A call whose view or handler is missing, or whose arguments do not fit, is
// dropped with a warning.

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "netrelay/Types.h"
#include "netrelay/Value.h"

namespace netrelay {

struct RpcMethod {
  std::string name;
  // false when the component is not of the handler's type; error is set when
  // the arguments do not fit (the handler did not run).
  std::function<bool(engine::Component&, const Value::Array&, const MessageInfo&, std::string& error)> invoke;
};

class RpcRegistry {
 public:
  static void Add(RpcMethod method);
  static const std::vector<RpcMethod>* Find(const std::string& name);
};

// Reading one argument of a handler's type.
inline bool FromValue(const Value& v, Value& out) {
  out = v;
  return true;
}
template <class T>
bool FromValue(const Value& v, T& out) {
  if (const T* p = v.get_if<T>()) {
    out = *p;
    return true;
  }
  return false;
}

namespace detail {

template <class T>
constexpr bool IsInfo = std::is_same_v<std::decay_t<T>, MessageInfo>;

template <class Tuple, size_t... I>
bool FillArgs(Tuple& t, const Value::Array& args, const MessageInfo& info, std::string& error,
              std::index_sequence<I...>) {
  bool ok = true;
  auto one = [&](auto& slot, size_t index) {
    if (!ok) return;
    using S = std::decay_t<decltype(slot)>;
    if constexpr (std::is_same_v<S, MessageInfo>) {
      slot = info;
    } else if (!FromValue(args[index], slot)) {
      ok = false;
      error = "argument " + std::to_string(index + 1) + " is " + args[index].ToString();
    }
  };
  (one(std::get<I>(t), I), ...);
  return ok;
}

}  // namespace detail

template <class T, class... Args>
bool RegisterRpc(const char* name, void (T::*method)(Args...)) {
  RpcMethod m;
  m.name = name;
  m.invoke = [method](engine::Component& c, const Value::Array& args, const MessageInfo& info,
                      std::string& error) -> bool {
    T* self = dynamic_cast<T*>(&c);
    if (!self) return false;
    constexpr size_t kCount = (0 + ... + (detail::IsInfo<Args> ? 0 : 1));
    if (args.size() != kCount) {
      error = "it takes " + std::to_string(kCount) + " arguments, the call has " + std::to_string(args.size());
      return true;
    }
    std::tuple<std::decay_t<Args>...> values;
    if (!detail::FillArgs(values, args, info, error, std::index_sequence_for<Args...>{})) return true;
    std::apply([&](auto&... a) { (self->*method)(a...); }, values);
    return true;
  };
  RpcRegistry::Add(std::move(m));
  return true;
}

}  // namespace netrelay

#define NETRELAY_RPC_CAT2(a, b) a##b
#define NETRELAY_RPC_CAT(a, b) NETRELAY_RPC_CAT2(a, b)
#define NETRELAY_RPC(Type, Method) \
  static const bool NETRELAY_RPC_CAT(netrelayRpc_, __COUNTER__) = ::netrelay::RegisterRpc(#Method, &Type::Method)
