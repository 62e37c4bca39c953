#include "core/SaveFormat.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

#include <simdjson.h>

#include "core/SaveRules.h"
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
//
// One pass over the text with simdjson's on-demand parser: each member is matched
// to its field through the record's Visit list and goes through the save rules
// as it comes. Every value is checked as strictly as a parser that builds the
// whole tree, members nobody reads included, so a text is taken whole or not at
// all. Numbers are read from their own characters: whole numbers exactly, as
// 64-bit integers, the rest as single-precision floats rounded once from the
// decimal text, so what the writer wrote reads back to the same bits.

namespace od = simdjson::ondemand;
using save_rules::FieldPath;
using save_rules::Value;

static_assert(kPadding >= simdjson::SIMDJSON_PADDING);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? ; whole when it has neither
// fraction nor exponent.
bool IsJsonNumber(std::string_view t, bool& whole) {
  std::size_t i = 0;
  std::size_t n = t.size();
  auto digits = [&] {
    std::size_t from = i;
    while (i < n && IsDigit(t[i])) ++i;
    return i > from;
  };
  if (i < n && t[i] == '-') ++i;
  if (i < n && t[i] == '0') {
    ++i;  // no digit may follow a leading 0
  } else if (!digits()) {
    return false;
  }
  whole = true;
  if (i < n && t[i] == '.') {
    ++i;
    whole = false;
    if (!digits()) return false;
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    whole = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == n;
}

// The parser hands a token with the blanks after it.
std::string_view WithoutBlanks(std::string_view token) {
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                            token.back() == '\r')) {
    token.remove_suffix(1);
  }
  return token;
}

// False when the token is no JSON number. A number beyond single precision is
// an infinite float, which no field can hold: it costs its field, not the text.
bool NumberValue(std::string_view token, Value& out) {
  token = WithoutBlanks(token);
  bool whole = false;
  if (!IsJsonNumber(token, whole)) return false;
  const char* end = token.data() + token.size();
  if (whole && token[0] == '-') {
    std::int64_t v = 0;
    if (std::from_chars(token.data(), end, v).ec == std::errc()) {
      out = Value::Integer(v);
      return true;
    }
  } else if (whole) {
    std::uint64_t v = 0;
    if (std::from_chars(token.data(), end, v).ec == std::errc()) {
      out = Value::Unsigned(v);
      return true;
    }
  }
  // A fraction, an exponent, or a whole number beyond 64 bits, rounded once to
  // the nearest float. Beyond the float range, strtof tells what overflows
  // (infinite) from what underflows (read as 0).
  float f = 0;
  if (std::from_chars(token.data(), end, f).ec != std::errc()) f = std::strtof(std::string(token).c_str(), nullptr);
  out = Value::Float(f);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a \uXXXX escape at p (p points at the backslash), or -1.
int EscapedUnit(const char* p, const char* end) {
  if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return -1;
  int unit = 0;
  for (int i = 2; i < 6; ++i) {
    int d = HexDigit(p[i]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

// Whether the string whose characters start at p (just after its opening
// quote) is sound JSON but for a lone surrogate escape: a text the parser
// refuses that costs only its field. The text's structure was checked by the
// parser, so the closing quote lies before `end`.
bool HasLoneSurrogate(const char* p, const char* end) {
  bool lone = false;
  while (p < end && *p != '"') {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x20) return false;
    if (c != '\\') {
      ++p;
      continue;
    }
    if (end - p < 2) return false;
    char e = p[1];
    if (e != 'u') {
      if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) return false;
      p += 2;
      continue;
    }
    int unit = EscapedUnit(p, end);
    if (unit < 0) return false;
    p += 6;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      lone = true;  // a low half with no high half before it
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
      int next = EscapedUnit(p, end);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        p += 6;
      } else {
        lone = true;
      }
    }
  }
  return p < end && lone;
}

// A record's member names in file order, gathered once from its Visit list.
template <class R>
const std::vector<std::string_view>& MemberNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    R r{};
    auto collect = [&](const char* k, auto&) { out.push_back(k); };
    Visit(collect, r);
    return out;
  }();
  return names;
}

// Calls f with the record's member number `index` (in Visit order).
template <class R, class F>
void WithMember(R& record, std::size_t index, F&& f) {
  std::size_t i = 0;
  auto pick = [&](const char*, auto& member) {
    if (i++ == index) f(member);
  };
  Visit(pick, record);
}

// Puts a member back to the value a new record has.
template <class R>
void ResetMember(R& record, std::size_t index) {
  R fresh{};
  WithMember(fresh, index, [&](auto& from) {
    WithMember(record, index, [&](auto& to) {
      if constexpr (std::is_same_v<decltype(from), decltype(to)>) to = std::move(from);
    });
  });
}

constexpr std::size_t kNoMember = static_cast<std::size_t>(-1);

std::size_t FindMember(const std::vector<std::string_view>& names, std::string_view key) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == key) return i;
  }
  return kNoMember;
}

template <class T>
concept RootRecord = requires(const FieldPath& f, T& record) { save_rules::MissingRecord(f, record); };

// Every function returns false when the text turns out not to be JSON; what the
// rules refuse is logged (held back until the whole text proved sound).
class Reader {
 public:
  explicit Reader(save_rules::HeldLines& lines) : lines_(lines) {}

  // Reads the members of one object into a record. `seen` gets one bit per member met.
  template <class R>
  bool ReadRecord(const FieldPath* path, od::object& object, R& record, std::uint64_t* seen = nullptr) {
    const std::vector<std::string_view>& names = MemberNames<R>();
    // One bit and one range of held lines per member (no record has more than 32).
    constexpr std::size_t kMost = 32;
    assert(names.size() <= kMost);
    std::uint64_t met = 0;
    std::size_t linesFrom[kMost];
    std::size_t linesTo[kMost];
    std::size_t next = 0;
    for (auto result : object) {
      od::field field;
      if (std::move(result).get(field)) return false;
      // The writer keeps file order, so the member after the last one is tried
      // first, on the name as it stands in the text (no escape can be in it then).
      std::size_t index = kNoMember;
      if (next < names.size() && field.key().unsafe_is_equal(names[next])) {
        index = next;
      } else if (!BrokenKey(field)) {
        std::string_view key;
        if (field.unescaped_key().get(key)) return false;
        index = FindMember(names, key);
      }
      od::value& value = field.value();
      if (index == kNoMember) {
        if (!Check(value)) return false;
        continue;
      }
      next = index + 1;
      // A member met again counts as the last one alone.
      std::uint64_t bit = std::uint64_t{1} << index;
      if (met & bit) {
        ResetMember(record, index);
        lines_.Drop(linesFrom[index], linesTo[index]);
      }
      met |= bit;
      linesFrom[index] = lines_.Mark();
      FieldPath memberPath{path, names[index]};
      bool ok = true;
      WithMember(record, index, [&](auto& member) { ok = Read(memberPath, value, member); });
      if (!ok) return false;
      linesTo[index] = lines_.Mark();
    }
    if (seen) *seen = met;
    return true;
  }

  // A root document that is not an object (the text ends at `end`): false
  // unless it is sound JSON.
  bool CheckDocument(od::document& doc, od::json_type type, const char* end) {
    if (type == od::json_type::array) {
      od::value v;
      return !doc.get_value().get(v) && Check(v) && AtEnd(doc);
    }
    // A scalar's token runs to the next token, blanks included: nothing may follow.
    std::string_view token;
    if (doc.raw_json_token().get(token) || token.data() + token.size() != end) return false;
    switch (type) {
      case od::json_type::number: {
        Value ignored;
        return NumberValue(token, ignored);
      }
      case od::json_type::string: {
        if (HasLoneSurrogate(token.data() + 1, token.data() + token.size())) return true;
        std::string_view s;
        return !doc.get_string().get(s);
      }
      case od::json_type::boolean: return WithoutBlanks(token) == "true" || WithoutBlanks(token) == "false";
      case od::json_type::null: return WithoutBlanks(token) == "null";
      default: return false;
    }
  }

  // Whether the text's last member of that name was no record.
  bool NotARecord(const void* record) const {
    return std::find(notRecords_.begin(), notRecords_.end(), record) != notRecords_.end();
  }

  static bool AtEnd(od::document& doc) {
    const char* location = nullptr;
    return doc.current_location().get(location) == simdjson::OUT_OF_BOUNDS;
  }

 private:
  // --- the fields

  template <class T>
  bool TakeScalar(const FieldPath& path, od::value& v, T& out) {
    Value value;
    if (!Inspect(v, value)) return false;
    save_rules::Take(path, value, out);
    return true;
  }
  bool Read(const FieldPath& path, od::value& v, int& out) { return TakeScalar(path, v, out); }
  bool Read(const FieldPath& path, od::value& v, std::int64_t& out) { return TakeScalar(path, v, out); }
  bool Read(const FieldPath& path, od::value& v, bool& out) { return TakeScalar(path, v, out); }
  bool Read(const FieldPath& path, od::value& v, float& out) { return TakeScalar(path, v, out); }
  bool Read(const FieldPath& path, od::value& v, std::string& out) { return TakeScalar(path, v, out); }

  bool Read(const FieldPath& path, od::value& v, std::optional<std::string>& out) {
    out.reset();
    Value value;
    if (!Inspect(v, value)) return false;
    std::string text;
    if (save_rules::Take(path, value, text)) out = std::move(text);
    return true;
  }

  bool Read(const FieldPath& path, od::value& v, std::optional<std::vector<std::uint8_t>>& out) {
    out.reset();
    std::vector<std::uint8_t> bytes;
    bool isList = false;
    bool ok = ReadList(path, v, isList, [&](const FieldPath& entry, od::value& item) {
      Value value;
      if (!Inspect(item, value)) return false;
      std::uint8_t b = 0;
      if (save_rules::TakeByte(entry, value, b)) bytes.push_back(b);
      return true;
    });
    if (ok && isList) out = std::move(bytes);
    return ok;
  }

  // The records of the root. One that is something else is named here, and
  // takes its first-start values once the whole text is read (when no record
  // of that name follows).
  template <RootRecord R>
  bool Read(const FieldPath& path, od::value& v, R& record) {
    std::erase(notRecords_, &record);
    bool isRecord = false;
    if (!ReadRecordValue(path, v, record, isRecord)) return false;
    if (!isRecord) notRecords_.push_back(&record);
    return true;
  }

  template <class T>
  bool Read(const FieldPath& path, od::value& v, SharedList<T>& list) {
    list.reset();
    auto items = std::make_shared<std::vector<T>>();
    bool isList = false;
    bool ok = ReadList(path, v, isList, [&](const FieldPath& entry, od::value& item) {
      T record{};
      bool isRecord = false;
      if (!ReadRecordValue(entry, item, record, isRecord)) return false;
      items->push_back(std::move(record));  // an entry that is no record keeps its place
      return true;
    });
    if (ok && isList) list = std::move(items);
    return ok;
  }

  // A value that should be a record; anything else is named in the log.
  template <class R>
  bool ReadRecordValue(const FieldPath& path, od::value& v, R& record, bool& isRecord) {
    od::json_type type;
    if (v.type().get(type)) return false;
    isRecord = type == od::json_type::object;
    if (isRecord) {
      od::object object;
      return !v.get_object().get(object) && ReadRecord(&path, object, record);
    }
    Value value;
    if (!Inspect(v, value)) return false;
    save_rules::WrongShape(path, value, "a record");
    return true;
  }

  // A value that should be a list: its entries up to the list's bound go to
  // readEntry(entryPath, item); those past it are checked, not read, and named
  // in the log. Anything but a list is named in the log (isList false).
  template <class ReadEntry>
  bool ReadList(const FieldPath& path, od::value& v, bool& isList, ReadEntry&& readEntry) {
    od::json_type type;
    if (v.type().get(type)) return false;
    isList = type == od::json_type::array;
    if (!isList) {
      Value value;
      if (!Inspect(v, value)) return false;
      save_rules::WrongShape(path, value, "a list");
      return true;
    }
    od::array array;
    if (v.get_array().get(array)) return false;
    std::size_t limit = save_rules::ListLimit(path.key);
    std::size_t count = 0;
    for (auto result : array) {
      od::value item;
      if (result.get(item)) return false;
      if (count < limit) {
        if (!readEntry(FieldPath{&path, {}, static_cast<std::ptrdiff_t>(count)}, item)) return false;
      } else if (!Check(item)) {
        return false;
      }
      ++count;
    }
    if (count > limit) save_rules::ListTooLong(path, count, limit);
    return true;
  }

  // --- any value

  // The value as the rules see it; a list or record is checked whole.
  bool Inspect(od::value& v, Value& out) {
    od::json_type type;
    if (v.type().get(type)) return false;
    if (type == od::json_type::array || type == od::json_type::object) {
      out = type == od::json_type::array ? Value::Array() : Value::Object();
      return Check(v);
    }
    return Scalar(v, type, out);
  }

  static bool Scalar(od::value& v, od::json_type type, Value& out) {
    switch (type) {
      case od::json_type::null: {
        bool isNull = false;
        out = Value::Null();
        return !v.is_null().get(isNull) && isNull;
      }
      case od::json_type::boolean: {
        bool b = false;
        if (v.get_bool().get(b)) return false;
        out = Value::Bool(b);
        return true;
      }
      case od::json_type::number: return NumberValue(v.raw_json_token(), out);
      case od::json_type::string: {
        // Looked at before the parser unescapes it: a refused string would stop
        // the parse. Such a string is still taken from the text as it stands, so
        // that the parser goes on checking what follows it.
        std::string_view raw = v.raw_json_token();
        if (raw.find('\\') != std::string_view::npos && HasLoneSurrogate(raw.data() + 1, raw.data() + raw.size())) {
          od::raw_json_string taken;
          if (v.get_raw_json_string().get(taken)) return false;
          out = Value::BrokenText();
          return true;
        }
        std::string_view s;
        if (v.get_string().get(s)) return false;
        out = Value::String(s);
        return true;
      }
      default: return false;
    }
  }

  // A member name with a lone surrogate names no field: it is read as a member
  // nobody knows.
  static bool BrokenKey(od::field& field) {
    const char* raw = field.key().raw();
    const char* end = raw;
    while (*end != '"') end += *end == '\\' ? 2 : 1;  // the parser found its closing quote
    return std::find(raw, end, '\\') != end && HasLoneSurrogate(raw, end + 1);
  }

  // Checks a value nobody reads, of any depth, without recursion: a list or
  // record is walked with a stack of open levels.
  bool Check(od::value& v) {
    od::json_type type;
    if (v.type().get(type)) return false;
    Value ignored;
    if (type != od::json_type::array && type != od::json_type::object) return Scalar(v, type, ignored);
    std::vector<Level>& levels = levels_;
    std::size_t bottom = levels.size();
    if (!Open(v, type)) return false;
    while (levels.size() > bottom) {
      Level& level = levels.back();
      od::value child;
      if (level.isObject) {
        if (level.started) ++level.field;
        level.started = true;
        if (!(level.field != level.fieldsEnd)) {
          levels.pop_back();
          continue;
        }
        od::field field;
        std::string_view key;
        if ((*level.field).get(field) || (!BrokenKey(field) && field.unescaped_key().get(key))) return false;
        child = field.value();
      } else {
        if (level.started) ++level.item;
        level.started = true;
        if (!(level.item != level.itemsEnd)) {
          levels.pop_back();
          continue;
        }
        if ((*level.item).get(child)) return false;
      }
      if (child.type().get(type)) return false;
      if (type == od::json_type::array || type == od::json_type::object) {
        if (!Open(child, type)) return false;  // `level` is not used after this
      } else if (!Scalar(child, type, ignored)) {
        return false;
      }
    }
    return true;
  }

  struct Level {
    bool isObject = false;
    bool started = false;
    od::object_iterator field, fieldsEnd;
    od::array_iterator item, itemsEnd;
  };

  bool Open(od::value& v, od::json_type type) {
    Level level;
    level.isObject = type == od::json_type::object;
    if (level.isObject) {
      od::object object;
      if (v.get_object().get(object) || object.begin().get(level.field) || object.end().get(level.fieldsEnd)) {
        return false;
      }
    } else {
      od::array array;
      if (v.get_array().get(array) || array.begin().get(level.item) || array.end().get(level.itemsEnd)) return false;
    }
    levels_.push_back(level);
    return true;
  }

  save_rules::HeldLines& lines_;
  std::vector<Level> levels_;
  std::vector<const void*> notRecords_;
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

bool FromJson(std::string_view text, Data& out, std::string& error) {
  std::string padded;
  padded.reserve(text.size() + kPadding);
  padded.append(text);
  padded.append(kPadding, '\0');
  return FromPaddedJson(std::string_view(padded.data(), text.size()), out, error);
}

bool FromPaddedJson(std::string_view text, Data& out, std::string& error) {
  // A byte-order mark before the text is no part of it, and a NUL byte ends it
  // (as it always has: what follows is not read; inside a string it leaves the
  // string open, so such a text is refused).
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  text = text.substr(0, text.find('\0'));
  // The lines of the rules wait until the whole text proved sound.
  save_rules::HeldLines lines;
  Reader reader(lines);
  od::parser parser;
  od::document doc;
  od::json_type type;
  auto refuse = [&](const char* why) {
    error = why;
    return false;
  };
  if (parser.iterate(simdjson::padded_string_view(text.data(), text.size(), text.size() + kPadding)).get(doc) ||
      doc.type().get(type)) {
    return refuse("not valid JSON");
  }
  if (type != od::json_type::object) {
    return refuse(reader.CheckDocument(doc, type, text.data() + text.size()) ? "not a profile object" : "not valid JSON");
  }
  od::object root;
  Data d;
  std::uint64_t seen = 0;
  if (doc.get_object().get(root) || !reader.ReadRecord(nullptr, root, d, &seen) || !Reader::AtEnd(doc)) {
    return refuse("not valid JSON");
  }
  // A record of the root the text has none of takes its first-start values.
  const std::vector<std::string_view>& names = MemberNames<Data>();
  bool playerDataMissing = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    WithMember(d, i, [&](auto& member) {
      using Member = std::decay_t<decltype(member)>;
      if constexpr (RootRecord<Member>) {
        if (!(seen & (std::uint64_t{1} << i)) || reader.NotARecord(&member)) {
          save_rules::MissingRecord({nullptr, names[i]}, member);
          playerDataMissing = playerDataMissing || std::is_same_v<Member, PlayerData>;
        }
      }
    });
  }
  if (playerDataMissing) save_rules::StartersOwedToEmptyRosters(d);
  save_rules::Bound(d);
  lines.Publish();
  out = std::move(d);
  return true;
}

}  // namespace save_format
