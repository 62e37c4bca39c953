/*
 * Turns a save text into a Data record by building a whole JSON tree and then walking the records'
 * Visit lists over it. FromJson first sends the text through MarkDamagedValues, which picks a
 * marker and leaves it in the file-wide `marker`; Reader then looks members up by name, and
 * ToValue uses the same marker to recognise damaged values before the save rules take them. The
 * marking must therefore come before the walk, and two reads must not overlap on different
 * threads. Nested records and list entries get a Reader of their own.
 */
#include "tests/core/SaveDomReader.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/SaveFormat.h"
#include "core/SaveRules.h"

namespace save_dom_reader {

namespace {

// Floats are parsed as single precision, so every value reads back exactly.
using SaveJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// The tree parser refuses two things the rules take as one damaged value each:
// a text with a lone surrogate escape and a number beyond single precision.
// Before parsing they become texts carrying a marker (a private-use character
// the text holds in no form), which ToValue turns back into what the rules see.
std::string marker;  // the marker of the text being read, as UTF-8

// Writes the three-byte form and no other, so cp must lie between 0x800 and 0xFFFF. U+E000 becomes
// EE 80 80.
std::string Utf8(char32_t cp) {
  std::string out;
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
  return out;
}

// Four lower-case digits, highest first: 0xE000 gives "e000". The case matters, because the result
// is searched for in a lower-cased text.
std::string Hex4(unsigned v) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 15];
  return out;
}

int Unit(const std::string& t, size_t at) {
  if (at + 6 > t.size() || t[at] != '\\' || t[at + 1] != 'u') return -1;
  char* end = nullptr;
  std::string hex = t.substr(at + 2, 4);
  long v = std::strtol(hex.c_str(), &end, 16);
  return end == hex.c_str() + 4 && hex.find_first_of("+- ") == std::string::npos ? static_cast<int>(v) : -1;
}

// Holds a token to JSON's own number grammar, which is narrower than what strtof takes. After a
// leading 0 no further digit may follow: "01" stops at i = 1 with n = 2 and fails. "1." and "1e"
// fail for want of digits, while "-0.5e-3" passes.
bool IsJsonNumber(const std::string& t) {
  size_t i = 0, n = t.size();
  auto digits = [&] {
    size_t from = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    return i > from;
  };
  if (i < n && t[i] == '-') ++i;
  if (i < n && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < n && t[i] == '.' && (++i, !digits())) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == n;
}

// The text with its damaged values marked; `marker` is chosen for it.
std::string MarkDamagedValues(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The search starts at U+E000 and moves on while the text holds the character itself or its
  // escape, so a marker found later can only have been put there by this function.
  char32_t cp = 0xE000;
  while (text.find(Utf8(cp)) != std::string::npos || lower.find("\\u" + Hex4(cp)) != std::string::npos) ++cp;
  marker = Utf8(cp);
  const std::string escapedMarker = "\\u" + Hex4(cp);

  std::string out;
  std::vector<char> open;  // '{' or '['
  // Keeps a number in a name's place from being marked. Were 1e39 in {1e39:2} turned into a quoted
  // text, the broken object would become valid JSON.
  bool valueNext = true;   // a value may stand here (not a member name)
  size_t i = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) out.append(text, 0, i = 3);
  while (i < text.size() && text[i] != '\0') {
    char c = text[i];
    if (c == '"') {
      out += c;
      for (++i; i < text.size() && text[i] != '"' && text[i] != '\0'; ++i) {
        if (text[i] != '\\') {
          out += text[i];
          continue;
        }
        int unit = Unit(text, i);
        if (unit < 0) {  // another escape: copied as it stands
          out += text[i];
          if (i + 1 < text.size()) out += text[++i];
          continue;
        }
        int next = Unit(text, i + 6);
        if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
          out.append(text, i, 12);
          i += 11;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
          out += escapedMarker;
          i += 5;
        } else {
          out.append(text, i, 6);
          i += 5;
        }
      }
      if (i < text.size() && text[i] == '"') out += text[i++];
      valueNext = false;
      continue;
    }
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      size_t end = text.find_first_not_of("+-.0123456789eE", i);
      std::string token = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
      // A number such as 1e39 overflows to infinity and becomes a text of the marker and its sign.
      // Tokens that are not JSON numbers stay as they are, so the parser still refuses them, and
      // tiny ones such as 1e-50 need no mark.
      if (valueNext && IsJsonNumber(token) && std::isinf(std::strtof(token.c_str(), nullptr))) {
        out += "\"" + escapedMarker + (token[0] == '-' ? "-" : "+") + "\"";
      } else {
        out += token;
      }
      i += token.size();
      valueNext = false;
      continue;
    }
    if (c == '{' || c == '[') open.push_back(c);
    if ((c == '}' || c == ']') && !open.empty()) open.pop_back();
    // A comma is followed by a value inside a list but by a member name inside an object, which is
    // why the open brackets are tracked.
    if (c == ':' || c == '[' || (c == ',' && !open.empty() && open.back() == '[')) valueNext = true;
    if (c == '{' || (c == ',' && !open.empty() && open.back() == '{')) valueNext = false;
    out += c;
    ++i;
  }
  // Whatever follows a NUL byte is copied unmarked.
  out.append(text, i, std::string::npos);
  return out;
}

// Lists and objects are passed on as a bare kind without their contents, since Reader walks those
// itself and needs the value just for the rules' judgement or report.
save_rules::Value ToValue(const SaveJson& j) {
  using save_rules::Value;
  switch (j.type()) {
    case SaveJson::value_t::boolean: return Value::Bool(j.get<bool>());
    case SaveJson::value_t::number_integer: return Value::Integer(j.get<std::int64_t>());
    case SaveJson::value_t::number_unsigned: return Value::Unsigned(j.get<std::uint64_t>());
    case SaveJson::value_t::number_float: return Value::Float(j.get<float>());
    case SaveJson::value_t::string: {
      const std::string& s = j.get_ref<const std::string&>();
      // The two overflow forms must match the whole text and are tested before the search below,
      // which would otherwise report them as broken text.
      if (s == marker + "+") return Value::Float(HUGE_VAL);
      if (s == marker + "-") return Value::Float(-HUGE_VAL);
      if (s.find(marker) != std::string::npos) return Value::BrokenText();
      return Value::String(s);
    }
    case SaveJson::value_t::array: return Value::Array();
    case SaveJson::value_t::object: return Value::Object();
    default: return Value::Null();
  }
}

// Walks a record's Visit list over one JSON object; every member goes through
// the save rules, which also name in the log what they could not take.
struct Reader {
  const SaveJson& obj;
  // Null at the root. Deeper down it points to a FieldPath on the calling function's stack, so a
  // sub-reader must not outlive the call that made it.
  const save_rules::FieldPath* path = nullptr;
  bool playerDataMissing = false;

  const SaveJson* Find(const char* k) const {
    auto it = obj.find(k);
    return it == obj.end() ? nullptr : &*it;
  }
  template <class T>
  void Scalar(const char* k, T& v) {
    // An absent member leaves v as it was, so the record's default stands.
    if (const SaveJson* j = Find(k)) save_rules::Take({path, k}, ToValue(*j), v);
  }
  void operator()(const char* k, int& v) { Scalar(k, v); }
  void operator()(const char* k, std::int64_t& v) { Scalar(k, v); }
  void operator()(const char* k, bool& v) { Scalar(k, v); }
  void operator()(const char* k, float& v) { Scalar(k, v); }
  void operator()(const char* k, std::string& v) { Scalar(k, v); }
  void operator()(const char* k, std::optional<std::string>& v) {
    // Cleared first: an absent member or a refused value ends as no value, not as the earlier one.
    v.reset();
    std::string text;
    if (const SaveJson* j = Find(k); j && save_rules::Take({path, k}, ToValue(*j), text)) v = std::move(text);
  }
  void operator()(const char* k, std::optional<std::vector<std::uint8_t>>& v) {
    v.reset();
    const SaveJson* j = Find(k);
    if (!j) return;
    save_rules::FieldPath field{path, k};
    if (!j->is_array()) {
      save_rules::WrongShape(field, ToValue(*j), "a list");
      return;
    }
    std::size_t count = Limited(field, k, j->size());
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t b = 0;
      // A refused byte is left out and later ones move up, though the path still names the entry's
      // index in the file. Lists of records differ: there a misshapen entry keeps its place as a
      // default record.
      if (save_rules::TakeByte({&field, {}, static_cast<std::ptrdiff_t>(i)}, ToValue((*j)[i]), b)) bytes.push_back(b);
    }
    v = std::move(bytes);
  }
  // The records of the root.
  template <class R>
  void operator()(const char* k, R& record) {
    save_rules::FieldPath field{path, k};
    const SaveJson* j = Find(k);
    if (j && j->is_object()) {
      Reader sub{*j, &field};
      Visit(sub, record);
      return;
    }
    if (j) save_rules::WrongShape(field, ToValue(*j), "a record");
    // Reached both when the member is absent and when it has the wrong kind; the latter is also
    // reported.
    save_rules::MissingRecord(field, record);
    playerDataMissing = playerDataMissing || std::is_same_v<R, PlayerData>;
  }
  template <class T>
  void operator()(const char* k, SharedList<T>& list) {
    // The list stays null unless an array stands here; an empty array gives an empty list instead.
    list.reset();
    const SaveJson* j = Find(k);
    if (!j) return;
    save_rules::FieldPath field{path, k};
    if (!j->is_array()) {
      save_rules::WrongShape(field, ToValue(*j), "a list");
      return;
    }
    std::size_t count = Limited(field, k, j->size());
    auto items = std::make_shared<std::vector<T>>();
    items->reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const SaveJson& item = (*j)[i];
      save_rules::FieldPath entry{&field, {}, static_cast<std::ptrdiff_t>(i)};
      T record{};
      if (item.is_object()) {
        Reader sub{item, &entry};
        Visit(sub, record);
      } else {
        save_rules::WrongShape(entry, ToValue(item), "a record");
      }
      items->push_back(std::move(record));
    }
    list = std::move(items);
  }
  // Number of entries to read. With a limit of 100, a list of 101 is reported and its first 100
  // are read.
  static std::size_t Limited(const save_rules::FieldPath& field, const char* k, std::size_t size) {
    std::size_t limit = save_rules::ListLimit(k);
    if (size <= limit) return size;
    save_rules::ListTooLong(field, size, limit);
    return limit;
  }
};

}  // namespace

// Parsing runs without exceptions and yields a discarded tree on bad input. On failure `error` is
// set and `out` stays untouched, because the profile is built in `d` and moved out at the end.
bool FromJson(const std::string& text, Data& out, std::string& error) {
  SaveJson j = SaveJson::parse(MarkDamagedValues(text), nullptr, false);
  if (j.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  if (!j.is_object()) {
    error = "not a profile object";
    return false;
  }
  Data d;
  Reader r{j};
  Visit(r, d);
  // Both rules take the whole profile, so they wait until Visit has filled it. Bound runs last and
  // so also covers what the starters step changed.
  if (r.playerDataMissing) save_rules::StartersOwedToEmptyRosters(d);
  save_rules::Bound(d);
  out = std::move(d);
  return true;
}

}  // namespace save_dom_reader
