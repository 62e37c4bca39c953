#pragma once
// Everything a frame hands to OpenGL, as bytes: the window compares a frame's
// record with the one of the last frame it showed and leaves the screen as it
// is when they are equal (the picture would come out the same). Only values
// without padding go in, so equal frames give equal bytes.

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Math.h"

namespace engine::render {

class FrameRecord {
 public:
  template <class T>
    requires(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>)
  void Add(T value) {
    Bytes(&value, sizeof value);
  }
  template <glm::length_t L, class T, glm::qualifier Q>
  void Add(const glm::vec<L, T, Q>& v) {
    for (glm::length_t i = 0; i < L; ++i) Add(v[i]);
  }
  template <glm::length_t C, glm::length_t R, class T, glm::qualifier Q>
  void Add(const glm::mat<C, R, T, Q>& m) {
    for (glm::length_t i = 0; i < C; ++i) Add(m[i]);
  }
  void Add(const Color& c) {
    for (float v : {c.r, c.g, c.b, c.a}) Add(v);
  }
  void Add(const std::string& text) {
    Add(text.size());
    Bytes(text.data(), text.size());
  }

  template <class... T>
  void AddAll(const T&... values) {
    (Add(values), ...);
  }

  void Clear() { bytes_.clear(); }
  size_t size() const { return bytes_.size(); }
  bool operator==(const FrameRecord& other) const { return bytes_ == other.bytes_; }
  void swap(FrameRecord& other) noexcept { bytes_.swap(other.bytes_); }

 private:
  void Bytes(const void* data, size_t n) {
    size_t at = bytes_.size();
    bytes_.resize(at + n);
    if (n) std::memcpy(bytes_.data() + at, data, n);
  }
  std::vector<unsigned char> bytes_;
};

}  // namespace engine::render
