#pragma once
// A running hash of what a layout pass reads (rectangles, sizes, texts, group
// settings, the hierarchy), so the interface system can tell an unchanged
// layout from a changed one without laying it out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class LayoutHash {
 public:
  template <class T>
    requires std::is_trivially_copyable_v<T>
  void Add(const T& value) {
    Bytes(&value, sizeof value);
  }
  void Add(const std::string& text) {
    Add(text.size());
    Bytes(text.data(), text.size());
  }
  std::uint64_t value() const { return value_; }

 private:
  void Bytes(const void* data, size_t size) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 1099511628211ull;  // FNV-1a
  }
  std::uint64_t value_ = 14695981039346656037ull;
};

}  // namespace engine
