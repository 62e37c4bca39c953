#pragma once
// What a save file may hold. A reader of the save calls these rules for every
// member it meets, so any reader gives the same profile for the same text and
// names in the log whatever it could not take:
//
// - a member of the wrong type, or a number the field cannot hold, keeps the
//   field's default and is logged with its value; a float that holds a whole
//   number is read as that number (777.0 is 777 coins); a number beyond single
//   precision (1e39, forty digits) and a text with a lone surrogate escape are
//   such values too: they cost their field, never the file;
// - a member that is missing, or null, keeps the default without a word (null
//   is how the writer stores NaN and missing texts);
// - a record of the root that is missing takes its first-start values; a
//   starter is owed (its first-start flag set) only to a faction whose roster
//   is empty, so a profile that lost `playerData` keeps what it owns;
// - a list keeps at most ListLimit entries (the rest is dropped, and logged);
// - after reading, Bound clamps what the game can never produce (enemy counts
//   outside 3 to 20, negative counts) and logs each field once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/SaveRecords.h"
#include "engine/Log.h"

namespace save_rules {

// Where a member sits in the file, for the log: "agentMissionData[3].enemyCount".
// Readers chain these on the stack; the text is built only when something is logged.
struct FieldPath {
  const FieldPath* parent = nullptr;
  std::string_view key;      // empty for a list entry
  std::ptrdiff_t index = -1;  // the entry's index in its list
  std::string Text() const;
};

// One JSON value as a reader met it.
struct Value {
  // A float is infinite when the number is beyond single precision; a broken
  // text is a string with a lone surrogate escape.
  enum class Kind { Null, Bool, Integer, Unsigned, Float, String, BrokenText, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double number = 0;
  std::string_view text = {};

  static Value Null() { return {}; }
  static Value Bool(bool b) { return {.kind = Kind::Bool, .boolean = b}; }
  static Value Integer(std::int64_t i) { return {.kind = Kind::Integer, .integer = i}; }
  static Value Unsigned(std::uint64_t u) { return {.kind = Kind::Unsigned, .unsignedInteger = u}; }
  static Value Float(double f) { return {.kind = Kind::Float, .number = f}; }
  static Value String(std::string_view s) { return {.kind = Kind::String, .text = s}; }
  static Value BrokenText() { return {.kind = Kind::BrokenText}; }
  static Value Array() { return {.kind = Kind::Array}; }
  static Value Object() { return {.kind = Kind::Object}; }
  // The value as the log shows it (long texts are cut).
  std::string Text() const;
};

// Each sets the field and returns true when the value fits it; otherwise the
// field keeps its value and, unless the value is null, the log says why.
bool Take(const FieldPath& field, const Value& v, int& out);
bool Take(const FieldPath& field, const Value& v, std::int64_t& out);
bool Take(const FieldPath& field, const Value& v, float& out);
bool Take(const FieldPath& field, const Value& v, bool& out);
bool Take(const FieldPath& field, const Value& v, std::string& out);
// An entry of visitedSocialMedia: a whole number from 0 to 255.
bool TakeByte(const FieldPath& field, const Value& v, std::uint8_t& out);

// A member that should be a record or a list but is something else.
void WrongShape(const FieldPath& field, const Value& v, const char* expected);

// The most entries the game makes in a list of the save (keyed by the list's
// member name); a reader keeps the first ones and reports the rest.
std::size_t ListLimit(std::string_view listName);
void ListTooLong(const FieldPath& field, std::size_t count, std::size_t limit);

// The values a root record (`playerData`, `playerOnlineData`, `boosters`)
// takes when the file has none.
void MissingRecord(const FieldPath& field, PlayerData& d);
void MissingRecord(const FieldPath& field, PlayerOnlineData& d);
void MissingRecord(const FieldPath& field, Boosters& d);
// After a missing `playerData` took its first-start values, once the whole
// profile is read: a faction whose roster owns characters is owed no starter.
void StartersOwedToEmptyRosters(Data& d);

// The fewest and the most enemies a mission of the campaign has.
inline constexpr int kMinEnemies = 3;
inline constexpr int kMaxEnemies = 20;
// The missions of each faction's campaign unless the scene says otherwise.
inline constexpr std::size_t kDefaultMissions = 5000;
// The number of missions of the scene's longest campaign (its data sets it),
// set before the save is read. A mission list keeps up to ten times as many:
// a list that a later version made shorter is still read whole, so its
// campaign is rebuilt with the gift for every level reached.
void SetCampaignLength(std::size_t missions);

// Clamps what the game cannot produce, after the whole profile was read.
void Bound(Data& d);
// The pass experience below the track's total (kills stop one short of it);
// the total is the game's, set after reading.
void BoundExperience(PlayerData& d);

// While one is alive, the rules' log lines on this thread wait in it instead of
// reaching the log. A reader that meets a member twice takes back the lines of
// the first one (the last one counts), and one that finds the text is not JSON
// after all drops every line, since nothing of the text is used.
class HeldLines {
 public:
  HeldLines();
  ~HeldLines();  // drops what was not published
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;

  // The place of the next line; Drop(from, to) takes back the lines between two places.
  std::size_t Mark() const { return lines_.size(); }
  void Drop(std::size_t from, std::size_t to);
  // Logs the lines kept, in the order they came.
  void Publish();

 private:
  friend void Emit(engine::LogLevel level, std::string text);
  struct Line {
    engine::LogLevel level;
    std::string text;
    bool dropped = false;
  };
  std::vector<Line> lines_;
  HeldLines* outer_;
};

}  // namespace save_rules
