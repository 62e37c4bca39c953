/*
 * Converts the profile to and from JSON by running two visitors, Writer and Reader, over the field
 * lists in the Visit functions. Each has an overload per kind of field and goes back through Visit
 * for nested records and list items. The writer emits every listed member, with null for an absent
 * value, while the reader accepts missing or mistyped members, so a save with a different set of
 * fields still loads.
 */
#include "core/SaveFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/Utf8.h"

namespace save_format {

namespace {

// --- writing -----------------------------------------------------------------

void AppendEscaped(std::string& out, const std::string& s) {
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          if (c < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // A multi-byte sequence is copied only when it is well-formed UTF-8.
    size_t begin = i;
    char32_t cp;
    if (utf8::DecodeMultiByte(p, n, i, cp)) {
      out.append(s, begin, i - begin);
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
      // Resumes one byte after the bad lead, wherever the decoder left i, so valid text that
      // follows is not swallowed.
      i = begin + 1;
    }
  }
  out += '"';
}

template <class T>
void AppendNumber(std::string& out, T v) {
  // 32 bytes hold the longest case, a 64-bit integer of 20 characters with its sign, so ec is not
  // checked. to_chars ignores the locale, which keeps the decimal point a point.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

// The first flag belongs to a single JSON object. WriteRecord makes a new Writer over the same
// output for each nested record, so commas start afresh inside its braces and the outer object's
// count is undisturbed.
struct Writer {
  std::string& out;
  bool first = true;

  // The key is written without escaping, so names in the Visit lists must not contain quotes,
  // backslashes or control characters.
  void Key(const char* k) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += k;
    out += "\":";
  }
  void operator()(const char* k, int& v) {
    Key(k);
    AppendNumber(out, v);
  }
  void operator()(const char* k, std::int64_t& v) {
    Key(k);
    AppendNumber(out, v);
  }
  void operator()(const char* k, bool& v) {
    Key(k);
    out += v ? "true" : "false";
  }
  void operator()(const char* k, float& v) {
    Key(k);
    if (std::isfinite(v)) {
      AppendNumber(out, v);
    } else {
      out += "null";
    }
  }
  void operator()(const char* k, std::string& v) {
    Key(k);
    AppendEscaped(out, v);
  }
  void operator()(const char* k, std::optional<std::string>& v) {
    Key(k);
    if (v) {
      AppendEscaped(out, *v);
    } else {
      out += "null";
    }
  }
  void operator()(const char* k, std::optional<std::vector<std::uint8_t>>& v) {
    Key(k);
    if (!v) {
      out += "null";
      return;
    }
    out += '[';
    for (size_t i = 0; i < v->size(); ++i) {
      if (i) out += ',';
      AppendNumber(out, static_cast<int>((*v)[i]));
    }
    out += ']';
  }
  // Only nested records land here, because the plain overloads and the more specialised list
  // template win for their own types. A field of a new scalar type needs its own overload, or it
  // ends up here and fails to compile for want of a Visit.
  template <class R>
  void operator()(const char* k, R& record) {
    Key(k);
    WriteRecord(out, record);
  }
  template <class T>
  void operator()(const char* k, SharedList<T>& list) {
    Key(k);
    // Null and empty lists stay distinct: null is written for the first and [] for the second, and
    // the reader restores each as it was.
    if (!list) {
      out += "null";
      return;
    }
    out += '[';
    bool firstItem = true;
    for (T& item : *list) {
      if (!firstItem) out += ',';
      firstItem = false;
      WriteRecord(out, item);
    }
    out += ']';
  }

  template <class R>
  static void WriteRecord(std::string& out, R& record) {
    out += '{';
    Writer w{out};
    Visit(w, record);
    out += '}';
  }
};

// --- reading -----------------------------------------------------------------

// Floats are parsed as single precision, so every value reads back exactly.
using SaveJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

struct Reader {
  const SaveJson& obj;

  const SaveJson* Find(const char* k) const {
    auto it = obj.find(k);
    return it == obj.end() ? nullptr : &*it;
  }
  static bool AsInt64(const SaveJson& j, std::int64_t& out) {
    // Tested first because is_number_integer is also true for unsigned values. Anything above the
    // signed maximum is refused rather than wrapped, and so is a number with a decimal point such
    // as 5.0.
    if (j.is_number_unsigned()) {
      auto u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
      out = static_cast<std::int64_t>(u);
      return true;
    }
    if (j.is_number_integer()) {
      out = j.get<std::int64_t>();
      return true;
    }
    return false;
  }
  void operator()(const char* k, int& v) {
    std::int64_t x;
    // A number outside the int range, such as 3000000000, leaves the field as it was instead of
    // being truncated.
    if (const SaveJson* j = Find(k); j && AsInt64(*j, x) && x >= std::numeric_limits<int>::min() &&
                                     x <= std::numeric_limits<int>::max())
      v = static_cast<int>(x);
  }
  void operator()(const char* k, std::int64_t& v) {
    std::int64_t x;
    if (const SaveJson* j = Find(k); j && AsInt64(*j, x)) v = x;
  }
  void operator()(const char* k, bool& v) {
    if (const SaveJson* j = Find(k); j && j->is_boolean()) v = j->get<bool>();
  }
  void operator()(const char* k, float& v) {
    if (const SaveJson* j = Find(k); j && j->is_number()) {
      float f = j->get<float>();
      if (std::isfinite(f)) v = f;
    }
  }
  void operator()(const char* k, std::string& v) {
    if (const SaveJson* j = Find(k); j && j->is_string()) v = j->get<std::string>();
  }
  void operator()(const char* k, std::optional<std::string>& v) {
    const SaveJson* j = Find(k);
    // Missing and null both clear the text; a value of another type leaves the field alone.
    if (!j || j->is_null()) {
      v.reset();
    } else if (j->is_string()) {
      v = j->get<std::string>();
    }
  }
  void operator()(const char* k, std::optional<std::vector<std::uint8_t>>& v) {
    const SaveJson* j = Find(k);
    if (!j || !j->is_array()) {
      v.reset();
      return;
    }
    std::vector<std::uint8_t> bytes;
    for (const auto& item : *j) {
      std::int64_t x;
      // Items that are not bytes are skipped, so [1,300,2] reads as {1,2}.
      if (AsInt64(item, x) && x >= 0 && x <= 255) bytes.push_back(static_cast<std::uint8_t>(x));
    }
    v = std::move(bytes);
  }
  template <class R>
  void operator()(const char* k, R& record) {
    if (const SaveJson* j = Find(k); j && j->is_object()) {
      Reader sub{*j};
      Visit(sub, record);
    }
  }
  template <class T>
  void operator()(const char* k, SharedList<T>& list) {
    const SaveJson* j = Find(k);
    if (!j || !j->is_array()) {
      list.reset();
      return;
    }
    auto items = std::make_shared<std::vector<T>>();
    items->reserve(j->size());
    for (const auto& item : *j) {
      // An item that is not an object still yields a default record, so later items keep their
      // index, which mission progress is counted by.
      T record{};
      if (item.is_object()) {
        Reader sub{item};
        Visit(sub, record);
      }
      items->push_back(std::move(record));
    }
    list = std::move(items);
  }
};

}  // namespace

// Visit takes mutable references so that one field list serves both directions; the cast is sound
// because Writer only reads.
void AppendJson(std::string& out, const Data& data) { Writer::WriteRecord(out, const_cast<Data&>(data)); }

std::string ToJson(const Data& data) {
  std::string out;
  AppendJson(out, data);
  return out;
}

bool FromJson(const std::string& text, Data& out, std::string& error) {
  // The false argument turns exceptions off, so malformed text comes back as a discarded value.
  SaveJson j = SaveJson::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  if (!j.is_object()) {
    error = "not a profile object";
    return false;
  }
  // Starting from a new record means absent members get defaults, not whatever the caller's record
  // held.
  Data d;
  Reader r{j};
  Visit(r, d);
  out = std::move(d);
  return true;
}

}  // namespace save_format
