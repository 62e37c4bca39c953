/*
 * Lets scene documents fill shared lists of save records: nlohmann finds the from_json overloads
 * for single elements, and the FieldIO specialization makes the list object that the vector reader
 * then fills.
 */
#pragma once
// Save records set in scene documents (the profile's seed lists).

#include <nlohmann/json.hpp>

#include "core/SaveRecords.h"
#include "engine/Reflection.h"

void from_json(const nlohmann::json& j, AgentMissionData& d);
void from_json(const nlohmann::json& j, VorlinMissionData& d);
void from_json(const nlohmann::json& j, VorlinPassData& d);
void from_json(const nlohmann::json& j, AgentData& d);
void from_json(const nlohmann::json& j, VorlinData& d);
void from_json(const nlohmann::json& j, PromoList& d);
void from_json(const nlohmann::json& j, Tasks& d);

namespace engine {
template <class T>
struct FieldIO<std::shared_ptr<std::vector<T>>> {
  static void Read(const Json& j, std::shared_ptr<std::vector<T>>& v, LoadContext& ctx) {
    // A new list replaces the pointer before reading, so other holders of the old list keep theirs
    // unchanged.
    v = std::make_shared<std::vector<T>>();
    FieldIO<std::vector<T>>::Read(j, *v, ctx);
  }
};
}  // namespace engine
