#pragma once
// Typed values that travel in remote-call arguments, room properties and
// observed state: each carries its wire type, so a receiver can insist on the
// exact type it expects (a byte is not an int).

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/Math.h"

namespace netrelay {

enum class ValueType : uint8_t {
  Null = 0,
  Bool = 1,
  Byte = 2,    // unsigned 8-bit
  Short = 3,   // signed 16-bit
  Int = 4,     // signed 32-bit
  Long = 5,    // signed 64-bit
  Float = 6,   // 32-bit
  Double = 7,
  String = 8,  // UTF-8
  Vector2 = 9,
  Vector3 = 10,
  Quaternion = 11,
  Bytes = 12,
  Array = 13,
};
constexpr uint8_t kValueTypeCount = 14;

const char* ToString(ValueType type);

class Value {
 public:
  using Array = std::vector<Value>;
  using Bytes = std::vector<uint8_t>;

  Value() = default;
  Value(bool v) : v_(v) {}
  Value(uint8_t v) : v_(v) {}
  Value(int16_t v) : v_(v) {}
  Value(int32_t v) : v_(v) {}
  Value(int64_t v) : v_(v) {}
  Value(float v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(engine::Vector2 v) : v_(v) {}
  Value(engine::Vector3 v) : v_(v) {}
  Value(engine::Quaternion v) : v_(v) {}
  Value(Bytes v) : v_(std::move(v)) {}
  Value(Array v) : v_(std::move(v)) {}

  ValueType type() const { return static_cast<ValueType>(v_.index()); }
  bool isNull() const { return type() == ValueType::Null; }

  // The value when it has exactly this type, else null.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&v_);
  }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }

  bool operator==(const Value& other) const { return v_ == other.v_; }
  // A short readable form for log lines ("Byte 8", "String \"abc\"").
  std::string ToString() const;

 private:
  std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, float, double, std::string, engine::Vector2,
               engine::Vector3, engine::Quaternion, Bytes, Array>
      v_;
};

// Room properties: keys are short texts, values typed.
using Properties = std::map<std::string, Value>;

}  // namespace netrelay
