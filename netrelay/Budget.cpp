#include "netrelay/Budget.h"

#include <string>

namespace netrelay {

namespace {
// A node of an ordered map or set, besides what it holds.
constexpr size_t kNodeBytes = 48;
}  // namespace

size_t MemoryOf(const Value& v) {
  size_t n = sizeof(Value);
  if (const auto* s = v.get_if<std::string>()) n += s->capacity();
  if (const auto* b = v.get_if<Value::Bytes>()) n += b->capacity();
  if (const auto* a = v.get_if<Value::Array>()) {
    n += (a->capacity() - a->size()) * sizeof(Value);
    for (const Value& e : *a) n += MemoryOf(e);
  }
  return n;
}

size_t MemoryOf(const Properties& props) {
  size_t n = 0;
  for (const auto& [key, value] : props) n += kNodeBytes + sizeof(std::string) + key.capacity() + MemoryOf(value);
  return n;
}

size_t MemoryOf(const Creation& c) {
  // The record, its ids (each also a view entry of the room) and its texts.
  return sizeof(Creation) + c.viewIds.capacity() * sizeof(int32_t) + c.viewIds.size() * kNodeBytes +
         c.path.capacity() + MemoryOf(c.data) - sizeof(Value);
}

size_t WireSizeOf(const Value& v) {
  Writer w;
  w.Val(v);
  return w.size();
}

size_t WireSizeOf(const Properties& props) {
  Writer w;
  w.Props(props);
  return w.size();
}

size_t WireSizeOf(const Creation& c) {
  Writer w;
  Write(w, c);
  return w.size();
}

}  // namespace netrelay
