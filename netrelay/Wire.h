#pragma once
// Byte-level encoding of messages: little-endian fixed-size numbers, texts with
// a 16-bit byte length, typed values. The reader checks every field it reads
// (room left in the message, text lengths, UTF-8, finite floats, value types,
// counts, nesting) and stops at the first fault with a reason; a message that
// fails is dropped whole by the caller, never half applied.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "netrelay/Value.h"

namespace netrelay {

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Limits of the wire format.
struct WireLimits {
  static constexpr size_t kMaxName = 64;         // lobby, room, property key, nickname, method name
  static constexpr size_t kMaxUserId = 128;
  static constexpr size_t kMaxPath = 256;        // resource path of a networked creation
  static constexpr size_t kMaxText = 4096;       // a text value (chat line, message)
  static constexpr size_t kMaxBytes = 16384;     // a byte-array value
  static constexpr size_t kMaxArray = 256;       // elements of an array value
  static constexpr int kMaxDepth = 4;            // arrays inside arrays
  static constexpr size_t kMaxProperties = 64;   // room properties in one message
  static constexpr size_t kMaxMessage = 256 * 1024;
};

enum class TextKind {
  Name,  // no control characters, not empty-checked here
  Text,  // any valid UTF-8
};

class Writer {
 public:
  void U8(uint8_t v) { buf_.push_back(v); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void U16(uint16_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v);
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void F32(float v);
  void F64(double v);
  void Vec2(const engine::Vector2& v);
  void Vec3(const engine::Vector3& v);
  void Quat(const engine::Quaternion& q);
  // A text with its 16-bit length; texts longer than 65535 bytes are cut (the
  // reader's own limits refuse them anyway).
  void Str(std::string_view s);
  void Raw(const uint8_t* data, size_t size);
  void ByteArray(const std::vector<uint8_t>& bytes);  // 32-bit length
  void Val(const Value& v);
  void Props(const Properties& props);

  std::vector<uint8_t>& buffer() { return buf_; }
  const std::vector<uint8_t>& buffer() const { return buf_; }
  size_t size() const { return buf_.size(); }
  void PatchU32(size_t at, uint32_t v);

 private:
  std::vector<uint8_t> buf_;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), n_(size) {}

  bool U8(uint8_t& v);
  bool Bool(bool& v);
  bool U16(uint16_t& v);
  bool I16(int16_t& v);
  bool U32(uint32_t& v);
  bool I32(int32_t& v);
  bool U64(uint64_t& v);
  bool I64(int64_t& v);
  bool F32(float& v);  // finite only
  bool F64(double& v);  // finite only
  bool Vec2(engine::Vector2& v);
  bool Vec3(engine::Vector3& v);
  bool Quat(engine::Quaternion& q);  // finite and of length near 1
  bool Str(std::string& s, size_t maxBytes, TextKind kind = TextKind::Name);
  bool ByteArray(std::vector<uint8_t>& bytes, size_t maxBytes);
  bool Val(Value& v, int depth = 0);
  bool Props(Properties& props);
  // A count that is at most max.
  bool Count(uint16_t& n, size_t max, const char* what);
  // An int in [lo, hi].
  bool IntIn(int32_t& v, int32_t lo, int32_t hi, const char* what);
  // Ends the message: no bytes may be left over.
  bool End();
  // Marks the message bad with a reason (a check of the caller's own).
  bool Fail(std::string reason);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t remaining() const { return n_ - pos_; }
  size_t position() const { return pos_; }

 private:
  bool Need(size_t bytes, const char* what);
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace netrelay
