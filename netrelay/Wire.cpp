/*
 * Converts typed values to and from the byte layout used on the wire, with integers written low
 * byte first whatever the host's order. The writer appends to one growing buffer, and compound
 * values are built from the fixed-width writes. The reader mirrors it over a given block and
 * checks size, range and content as it goes. Its first failure is remembered and makes later reads
 * fail too, so a caller can chain reads and test the result. Reading a message should finish with
 * End, which also refuses leftover bytes. The two sides must change together, since field order is
 * the format.
 */
#include "netrelay/Wire.h"

#include "engine/Utf8.h"

#include <cmath>
#include <cstring>

namespace netrelay {

bool IsValidUtf8(std::string_view text) { return utf8::IsValid(text); }

// ---------------------------------------------------------------- writer

void Writer::U16(uint16_t v) {
  // Low byte first: 0x1234 becomes 34 12.
  buf_.push_back(static_cast<uint8_t>(v));
  buf_.push_back(static_cast<uint8_t>(v >> 8));
}
void Writer::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Writer::U64(uint64_t v) {
  for (int i = 0; i < 8; ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Writer::F32(float v) {
  uint32_t bits;
  // Copies the bit pattern unchanged; a plain cast would convert the number to an integer instead.
  std::memcpy(&bits, &v, 4);
  U32(bits);
}
void Writer::F64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  U64(bits);
}
void Writer::Vec2(const engine::Vector2& v) {
  F32(v.x);
  F32(v.y);
}
void Writer::Vec3(const engine::Vector3& v) {
  F32(v.x);
  F32(v.y);
  F32(v.z);
}
void Writer::Quat(const engine::Quaternion& q) {
  F32(q.x);
  F32(q.y);
  F32(q.z);
  F32(q.w);
}
void Writer::Str(std::string_view s) {
  // The length prefix has 16 bits, so longer text is cut at 65535 bytes. Prefix and copy use the
  // same n, which keeps the reader in step.
  size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
  U16(static_cast<uint16_t>(n));
  Raw(reinterpret_cast<const uint8_t*>(s.data()), n);
}
void Writer::Raw(const uint8_t* data, size_t size) {
  // Empty input may come with a null pointer, so nothing is done with it.
  if (size) buf_.insert(buf_.end(), data, data + size);
}
void Writer::ByteArray(const std::vector<uint8_t>& bytes) {
  U32(static_cast<uint32_t>(bytes.size()));
  Raw(bytes.data(), bytes.size());
}
// Overwrites four bytes that were written earlier, for a value known only later. The caller must
// make sure that at + 4 does not exceed the buffer's size.
void Writer::PatchU32(size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) buf_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes the type tag, then the payload: the string "ab" becomes 08 02 00 61 62. A null is the tag
// alone.
void Writer::Val(const Value& v) {
  U8(static_cast<uint8_t>(v.type()));
  switch (v.type()) {
    case ValueType::Null: break;
    case ValueType::Bool: Bool(*v.get_if<bool>()); break;
    case ValueType::Byte: U8(*v.get_if<uint8_t>()); break;
    case ValueType::Short: I16(*v.get_if<int16_t>()); break;
    case ValueType::Int: I32(*v.get_if<int32_t>()); break;
    case ValueType::Long: I64(*v.get_if<int64_t>()); break;
    case ValueType::Float: F32(*v.get_if<float>()); break;
    case ValueType::Double: F64(*v.get_if<double>()); break;
    case ValueType::String: Str(*v.get_if<std::string>()); break;
    case ValueType::Vector2: Vec2(*v.get_if<engine::Vector2>()); break;
    case ValueType::Vector3: Vec3(*v.get_if<engine::Vector3>()); break;
    case ValueType::Quaternion: Quat(*v.get_if<engine::Quaternion>()); break;
    case ValueType::Bytes: ByteArray(*v.get_if<Value::Bytes>()); break;
    case ValueType::Array: {
      const auto& a = *v.get_if<Value::Array>();
      // The count and the loop share the limit of 65535, so the count matches what follows.
      // Elements carry their own tags, so an array may mix types and nest.
      U16(static_cast<uint16_t>(a.size() > 0xFFFF ? 0xFFFF : a.size()));
      for (size_t i = 0; i < a.size() && i < 0xFFFF; ++i) Val(a[i]);
      break;
    }
  }
}

void Writer::Props(const Properties& props) {
  U16(static_cast<uint16_t>(props.size()));
  // The map iterates in key order, so the order of insertion does not affect the bytes.
  for (auto& [k, v] : props) {
    Str(k);
    Val(v);
  }
}

// ---------------------------------------------------------------- reader

bool Reader::Fail(std::string reason) {
  // Keeps the first reason, as later errors usually follow from it. The position is where reading
  // stood, which for a bad value is just past its bytes. The false result lets callers write
  // "return Fail(...)".
  if (error_.empty()) error_ = reason + " at byte " + std::to_string(pos_);
  return false;
}

bool Reader::Need(size_t bytes, const char* what) {
  if (!error_.empty()) return false;
  // Compares with the bytes remaining rather than adding to the position, so a huge request cannot
  // wrap around. The position does not pass the end, because it moves only after this check.
  if (n_ - pos_ < bytes) return Fail(std::string("truncated ") + what);
  return true;
}

bool Reader::U8(uint8_t& v) {
  if (!Need(1, "byte")) return false;
  v = p_[pos_++];
  return true;
}
bool Reader::Bool(bool& v) {
  uint8_t b;
  if (!U8(b)) return false;
  // Accepts 0 and 1 only, so a flag has a single encoding for each state.
  if (b > 1) return Fail("bad flag value " + std::to_string(b));
  v = b == 1;
  return true;
}
bool Reader::U16(uint16_t& v) {
  if (!Need(2, "16-bit field")) return false;
  v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
  pos_ += 2;
  return true;
}
bool Reader::I16(int16_t& v) {
  uint16_t u;
  if (!U16(u)) return false;
  // Reinterprets the same bits as signed: FF FF gives -1.
  v = static_cast<int16_t>(u);
  return true;
}
bool Reader::U32(uint32_t& v) {
  if (!Need(4, "32-bit field")) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return true;
}
bool Reader::I32(int32_t& v) {
  uint32_t u;
  if (!U32(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}
bool Reader::U64(uint64_t& v) {
  if (!Need(8, "64-bit field")) return false;
  v = 0;
  // Each byte is widened before the shift; a promoted int would be too narrow for shifts of up to
  // 56 bits.
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p_[pos_ + i]) << (8 * i);
  pos_ += 8;
  return true;
}
bool Reader::I64(int64_t& v) {
  uint64_t u;
  if (!U64(u)) return false;
  v = static_cast<int64_t>(u);
  return true;
}
bool Reader::F32(float& v) {
  uint32_t bits;
  if (!U32(bits)) return false;
  std::memcpy(&v, &bits, 4);
  // NaN and infinities are refused here, so vectors and rotations inherit the check. The output is
  // already overwritten by then and must be used only on success.
  if (!std::isfinite(v)) return Fail("float that is not finite");
  return true;
}
bool Reader::F64(double& v) {
  uint64_t bits;
  if (!U64(bits)) return false;
  std::memcpy(&v, &bits, 8);
  if (!std::isfinite(v)) return Fail("double that is not finite");
  return true;
}
bool Reader::Vec2(engine::Vector2& v) { return F32(v.x) && F32(v.y); }
bool Reader::Vec3(engine::Vector3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
bool Reader::Quat(engine::Quaternion& q) {
  if (!(F32(q.x) && F32(q.y) && F32(q.z) && F32(q.w))) return false;
  float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Tests the squared length, so lengths of about 0.95 to 1.05 pass and four zeros do not. NaN
  // would slip through both comparisons; F32 has already refused it. The value is kept as sent,
  // not normalized.
  if (len2 < 0.9f || len2 > 1.1f) return Fail("rotation that is not a unit quaternion");
  return true;
}

bool Reader::Str(std::string& s, size_t maxBytes, TextKind kind) {
  uint16_t n;
  if (!U16(n)) return false;
  // The limit counts bytes, not characters, and is checked before the text is touched. The string
  // is assigned only after every check, so a failure leaves it unchanged.
  if (n > maxBytes) return Fail("text of " + std::to_string(n) + " bytes (at most " + std::to_string(maxBytes) + ")");
  if (!Need(n, "text")) return false;
  std::string_view view(reinterpret_cast<const char*>(p_ + pos_), n);
  if (!IsValidUtf8(view)) return Fail("text that is not valid UTF-8");
  if (kind == TextKind::Name) {
    // The bytes must be unsigned: as signed chars, those from 0x80 up would be negative and look
    // like control characters. Parts of multi-byte characters are all 0x80 or above, so testing
    // single bytes is enough.
    for (unsigned char c : view) {
      if (c < 0x20 || c == 0x7F) return Fail("control character in a name");
    }
  }
  s.assign(view);
  pos_ += n;
  return true;
}

bool Reader::ByteArray(std::vector<uint8_t>& bytes, size_t maxBytes) {
  uint32_t n;
  if (!U32(n)) return false;
  // Both the limit and the bytes really present are checked before copying, so a false length
  // cannot cause a large allocation.
  if (n > maxBytes) return Fail("byte array of " + std::to_string(n) + " bytes (at most " + std::to_string(maxBytes) + ")");
  if (!Need(n, "byte array")) return false;
  bytes.assign(p_ + pos_, p_ + pos_ + n);
  pos_ += n;
  return true;
}

bool Reader::Count(uint16_t& n, size_t max, const char* what) {
  if (!U16(n)) return false;
  if (n > max) return Fail(std::string("too many ") + what + " (" + std::to_string(n) + ")");
  return true;
}

// Both bounds are allowed values. As in F32, v holds the refused number after a range failure.
bool Reader::IntIn(int32_t& v, int32_t lo, int32_t hi, const char* what) {
  if (!I32(v)) return false;
  if (v < lo || v > hi) return Fail(std::string(what) + " out of range (" + std::to_string(v) + ")");
  return true;
}

bool Reader::Val(Value& v, int depth) {
  uint8_t tag;
  if (!U8(tag)) return false;
  // Tags 0 to 13 pass and 14 is refused. A new type needs the count, the enum, the variant and
  // both Val switches extended together.
  if (tag >= kValueTypeCount) return Fail("unknown value type " + std::to_string(tag));
  switch (static_cast<ValueType>(tag)) {
    case ValueType::Null: v = Value(); return true;
    case ValueType::Bool: {
      bool b;
      if (!Bool(b)) return false;
      v = Value(b);
      return true;
    }
    case ValueType::Byte: {
      uint8_t b;
      if (!U8(b)) return false;
      v = Value(b);
      return true;
    }
    case ValueType::Short: {
      int16_t s;
      if (!I16(s)) return false;
      v = Value(s);
      return true;
    }
    case ValueType::Int: {
      int32_t i;
      if (!I32(i)) return false;
      v = Value(i);
      return true;
    }
    case ValueType::Long: {
      int64_t l;
      if (!I64(l)) return false;
      v = Value(l);
      return true;
    }
    case ValueType::Float: {
      float f;
      if (!F32(f)) return false;
      v = Value(f);
      return true;
    }
    case ValueType::Double: {
      double d;
      if (!F64(d)) return false;
      v = Value(d);
      return true;
    }
    case ValueType::String: {
      std::string s;
      if (!Str(s, WireLimits::kMaxText, TextKind::Text)) return false;
      v = Value(std::move(s));
      return true;
    }
    case ValueType::Vector2: {
      engine::Vector2 x;
      if (!Vec2(x)) return false;
      v = Value(x);
      return true;
    }
    case ValueType::Vector3: {
      engine::Vector3 x;
      if (!Vec3(x)) return false;
      v = Value(x);
      return true;
    }
    case ValueType::Quaternion: {
      engine::Quaternion q;
      if (!Quat(q)) return false;
      v = Value(q);
      return true;
    }
    case ValueType::Bytes: {
      Value::Bytes b;
      if (!ByteArray(b, WireLimits::kMaxBytes)) return false;
      v = Value(std::move(b));
      return true;
    }
    case ValueType::Array: {
      // An array at depth 0 reads its elements at depth 1, and so on. The limit bounds the
      // recursion, and with it the stack that nested input can use.
      if (depth >= WireLimits::kMaxDepth) return Fail("arrays nested too deep");
      uint16_t n;
      if (!Count(n, WireLimits::kMaxArray, "array elements")) return false;
      Value::Array a;
      // The count has passed its limit by now, so the reservation is bounded.
      a.reserve(n);
      for (uint16_t i = 0; i < n; ++i) {
        Value e;
        // One bad element fails the whole array, and v keeps its former value.
        if (!Val(e, depth + 1)) return false;
        a.push_back(std::move(e));
      }
      v = Value(std::move(a));
      return true;
    }
  }
  // Reached only if a type is counted as known but has no case above.
  return Fail("unknown value type");
}

bool Reader::Props(Properties& props) {
  uint16_t n;
  if (!Count(n, WireLimits::kMaxProperties, "properties")) return false;
  // Earlier contents are replaced, not merged. If a later entry fails, the entries read so far
  // remain, so the map is complete only when true is returned.
  props.clear();
  for (uint16_t i = 0; i < n; ++i) {
    std::string key;
    Value v;
    if (!Str(key, WireLimits::kMaxName)) return false;
    if (key.empty()) return Fail("empty property key");
    if (!Val(v)) return false;
    // emplace does not overwrite, so a repeated key is detected and refused rather than one of the
    // values winning silently.
    if (!props.emplace(std::move(key), std::move(v)).second) return Fail("property key given twice");
  }
  return true;
}

bool Reader::End() {
  // An earlier failure is reported here as well, so one test of End covers the reads before it.
  if (!error_.empty()) return false;
  if (pos_ != n_) return Fail(std::to_string(n_ - pos_) + " bytes left over");
  return true;
}

}  // namespace netrelay
