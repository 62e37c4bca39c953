#include "netrelay/Budget.h"

#include <string>

namespace netrelay {

namespace {
// The links and colour of a node of an ordered map, besides what it holds.
constexpr size_t kNodeLinks = 32;
// A view entry of the room: its id and its creator and owner.
constexpr size_t kViewEntry = 4 + 12;
// What a cached creation's place in its room takes besides the creation.
constexpr size_t kCacheEntry = 3 * sizeof(size_t);

// The heap block the allocator hands out for a request: its header, rounded
// up to 16 bytes, at least 32.
size_t HeapBlock(size_t bytes) { return bytes == 0 ? 0 : std::max<size_t>(32, (bytes + 8 + 15) & ~size_t{15}); }

// The heap a text takes beyond its own record (short texts live inside it).
size_t TextHeap(const std::string& s) { return s.capacity() > 15 ? HeapBlock(s.capacity() + 1) : 0; }
}  // namespace

size_t MemoryOf(const Value& v) {
  size_t n = sizeof(Value);
  if (const auto* s = v.get_if<std::string>()) n += TextHeap(*s);
  if (const auto* b = v.get_if<Value::Bytes>()) n += HeapBlock(b->capacity());
  if (const auto* a = v.get_if<Value::Array>()) {
    n += HeapBlock(a->capacity() * sizeof(Value)) - a->size() * sizeof(Value);  // each element counts its own
    for (const Value& e : *a) n += MemoryOf(e);
  }
  return n;
}

size_t MemoryOf(const Properties& props) {
  size_t n = 0;
  for (const auto& [key, value] : props) {
    n += HeapBlock(kNodeLinks + sizeof(std::string) + sizeof(Value)) + TextHeap(key) + MemoryOf(value) - sizeof(Value);
  }
  return n;
}

size_t MemoryOf(const Creation& c) {
  // The record in its room's cache, its ids (each also a view entry of the
  // room) and its texts.
  return sizeof(Creation) + kCacheEntry + HeapBlock(c.viewIds.capacity() * sizeof(int32_t)) +
         c.viewIds.size() * HeapBlock(kNodeLinks + kViewEntry) + TextHeap(c.path) + MemoryOf(c.data) - sizeof(Value);
}

size_t RoomPropertyMemory(const RoomOptions& o) {
  // The room's own, the node directory's copy that random joins match, and
  // its copy of those the lobby shows.
  return 2 * MemoryOf(o.customRoomProperties) + MemoryOf(o.LobbyProperties());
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
