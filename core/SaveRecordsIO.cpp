/*
 * Fills save records from JSON objects. Each from_json passes its record to Read, where Visit
 * hands the record's members and their keys to SceneReader, which looks each key up and converts
 * the value.
 */
#include "core/SaveRecordsIO.h"

#include "core/SaveFormat.h"

namespace {
// Reads the members a record's Visit lists; missing ones keep their defaults.
struct SceneReader {
  const nlohmann::json& j;
  template <class T>
  void operator()(const char* k, T& v) {
    auto it = j.find(k);
    // An explicit null counts as missing; converting it to a number or string would throw.
    if (it == j.end() || it->is_null()) return;
    // Member types that match neither branch are left untouched. A value of the wrong kind, such
    // as text for a number, makes get throw.
    if constexpr (std::is_same_v<T, std::optional<std::string>>) {
      v = it->template get<std::string>();
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
      v = it->template get<T>();
    }
  }
};
template <class R>
void Read(const nlohmann::json& j, R& r) {
  // An array, a null or a plain value leaves the record as it was.
  if (!j.is_object()) return;
  SceneReader reader{j};
  Visit(reader, r);
}
}  // namespace

void from_json(const nlohmann::json& j, AgentMissionData& d) { Read(j, d); }
void from_json(const nlohmann::json& j, VorlinMissionData& d) { Read(j, d); }
void from_json(const nlohmann::json& j, VorlinPassData& d) { Read(j, d); }
void from_json(const nlohmann::json& j, AgentData& d) { Read(j, d); }
void from_json(const nlohmann::json& j, VorlinData& d) { Read(j, d); }
void from_json(const nlohmann::json& j, PromoList& d) { Read(j, d); }
void from_json(const nlohmann::json& j, Tasks& d) { Read(j, d); }
