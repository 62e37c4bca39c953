/*
 * Turns a typed value into short text for log lines. The free function names the type tag, and the
 * member puts that name first and then adds the payload. Both rely on the enum numbers matching
 * the order of the variant's alternatives, since type() is the variant's index.
 */
#include "netrelay/Value.h"

#include "engine/Text.h"

namespace netrelay {

// The results are string literals, so callers may keep them and must not free them. A number
// outside the enum gives "Unknown".
const char* ToString(ValueType type) {
  switch (type) {
    case ValueType::Null: return "Null";
    case ValueType::Bool: return "Bool";
    case ValueType::Byte: return "Byte";
    case ValueType::Short: return "Short";
    case ValueType::Int: return "Int";
    case ValueType::Long: return "Long";
    case ValueType::Float: return "Float";
    case ValueType::Double: return "Double";
    case ValueType::String: return "String";
    case ValueType::Vector2: return "Vector2";
    case ValueType::Vector3: return "Vector3";
    case ValueType::Quaternion: return "Quaternion";
    case ValueType::Bytes: return "Bytes";
    case ValueType::Array: return "Array";
  }
  return "Unknown";
}

std::string Value::ToString() const {
  using engine::ToText;
  // Must be qualified: inside the class the member ToString hides the free function.
  std::string t = netrelay::ToString(type());
  switch (type()) {
    case ValueType::Null: return t;
    case ValueType::Bool: return t + " " + ToText(*get_if<bool>());
    // Widened to int so that ToText gets a number type, not a character type.
    case ValueType::Byte: return t + " " + ToText(static_cast<int>(*get_if<uint8_t>()));
    case ValueType::Short: return t + " " + ToText(static_cast<int>(*get_if<int16_t>()));
    case ValueType::Int: return t + " " + ToText(static_cast<int>(*get_if<int32_t>()));
    case ValueType::Long: return t + " " + ToText(static_cast<long long>(*get_if<int64_t>()));
    case ValueType::Float: return t + " " + ToText(*get_if<float>());
    case ValueType::Double: return t + " " + ToText(*get_if<double>());
    case ValueType::String: return t + " \"" + *get_if<std::string>() + "\"";
    case ValueType::Vector2: {
      auto v = *get_if<engine::Vector2>();
      return engine::Cat(t, " (", v.x, ", ", v.y, ")");
    }
    case ValueType::Vector3: {
      auto v = *get_if<engine::Vector3>();
      return engine::Cat(t, " (", v.x, ", ", v.y, ", ", v.z, ")");
    }
    case ValueType::Quaternion: {
      auto q = *get_if<engine::Quaternion>();
      return engine::Cat(t, " (", q.x, ", ", q.y, ", ", q.z, ", ", q.w, ")");
    }
    // Only the size is printed, so three bytes give "Bytes[3]" however large the payload is.
    case ValueType::Bytes: return engine::Cat(t, "[", static_cast<int>(get_if<Bytes>()->size()), "]");
    case ValueType::Array: return engine::Cat(t, "[", static_cast<int>(get_if<Array>()->size()), "]");
  }
  return t;
}

}  // namespace netrelay
