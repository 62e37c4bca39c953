#include "tests/core/SaveDomReader.h"

#include <map>

#include <nlohmann/json.hpp>

#include "core/SaveFormat.h"
#include "core/SaveRules.h"

namespace save_dom_reader {

namespace {

// Floats are parsed as single precision, so every value reads back exactly.
using SaveJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

save_rules::Value ToValue(const SaveJson& j) {
  using save_rules::Value;
  switch (j.type()) {
    case SaveJson::value_t::boolean: return Value::Bool(j.get<bool>());
    case SaveJson::value_t::number_integer: return Value::Integer(j.get<std::int64_t>());
    case SaveJson::value_t::number_unsigned: return Value::Unsigned(j.get<std::uint64_t>());
    case SaveJson::value_t::number_float: return Value::Float(j.get<float>());
    case SaveJson::value_t::string: return Value::String(j.get_ref<const std::string&>());
    case SaveJson::value_t::array: return Value::Array();
    case SaveJson::value_t::object: return Value::Object();
    default: return Value::Null();
  }
}

// Walks a record's Visit list over one JSON object; every member goes through
// the save rules, which also name in the log what they could not take.
struct Reader {
  const SaveJson& obj;
  const save_rules::FieldPath* path = nullptr;

  const SaveJson* Find(const char* k) const {
    auto it = obj.find(k);
    return it == obj.end() ? nullptr : &*it;
  }
  template <class T>
  void Scalar(const char* k, T& v) {
    if (const SaveJson* j = Find(k)) save_rules::Take({path, k}, ToValue(*j), v);
  }
  void operator()(const char* k, int& v) { Scalar(k, v); }
  void operator()(const char* k, std::int64_t& v) { Scalar(k, v); }
  void operator()(const char* k, bool& v) { Scalar(k, v); }
  void operator()(const char* k, float& v) { Scalar(k, v); }
  void operator()(const char* k, std::string& v) { Scalar(k, v); }
  void operator()(const char* k, std::optional<std::string>& v) {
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
    save_rules::MissingRecord(field, record);
  }
  template <class T>
  void operator()(const char* k, SharedList<T>& list) {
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
  static std::size_t Limited(const save_rules::FieldPath& field, const char* k, std::size_t size) {
    std::size_t limit = save_rules::ListLimit(k);
    if (size <= limit) return size;
    save_rules::ListTooLong(field, size, limit);
    return limit;
  }
};

}  // namespace

bool FromJson(const std::string& text, Data& out, std::string& error) {
  SaveJson j = SaveJson::parse(text, nullptr, false);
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
  save_rules::Bound(d);
  out = std::move(d);
  return true;
}

}  // namespace save_dom_reader
