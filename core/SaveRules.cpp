/*
 * Turns parsed JSON values into fields of the save records, corrects what lies out of bounds, and
 * words the log lines about it. Each Take function writes its output only on success, so a refused
 * value leaves the caller's default standing. The bounding functions work on records that are
 * already filled and change them in place. Lines pass through Emit, which writes them to the log
 * or hands them to the innermost HeldLines of the current thread, where they can still be dropped.
 * The campaign length is shared by all threads and scales the limit of the mission lists.
 */
#include "core/SaveRules.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/Log.h"

namespace save_rules {

namespace {
// Innermost holder on this thread; null means lines go straight to the log. Being thread_local, it
// needs no lock, and a hold on one thread does not catch the lines of another.
thread_local HeldLines* held = nullptr;
}  // namespace

// Every line of the rules goes through here, so HeldLines can keep it back.
void Emit(engine::LogLevel level, std::string text) {
  if (held) {
    held->lines_.push_back({level, std::move(text)});
  } else {
    engine::Log::Write(level, text);
  }
}

// Holders nest like a stack through outer_, so they must be destroyed in the reverse order of
// their making, on the thread that made them.
HeldLines::HeldLines() : outer_(held) { held = this; }

// Lines not published by now go away with the object and do not reach the log.
HeldLines::~HeldLines() { held = outer_; }

void HeldLines::Drop(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < lines_.size(); ++i) lines_[i].dropped = true;
}

void HeldLines::Publish() {
  for (Line& line : lines_) {
    if (line.dropped) continue;
    // Goes to the outer holder directly, so that one may still drop the line. Emit would not do
    // here: this object is still the innermost holder, and the line would be appended to the very
    // list being walked.
    if (outer_) {
      outer_->lines_.push_back(std::move(line));
    } else {
      engine::Log::Write(line.level, line.text);
    }
  }
  // Emptied so that a second Publish does not repeat these lines.
  lines_.clear();
}

namespace {

// Characters, pass tiles, promo codes and link gifts: each catalogue of the game
// holds a handful; a list ten times longer than any is damage. The bound sits
// well above the catalogues so that one that shrinks in an update never costs a
// player a character already bought.
constexpr std::size_t kMaxCatalogueEntries = 100;

void Report(const FieldPath& field, const std::string& what) {
  Emit(engine::LogLevel::Error, "Save field " + field.Text() + " " + what);
}

void ReportMissing(const FieldPath& field) {
  Emit(engine::LogLevel::Warning, "Save field " + field.Text() + " is missing; it takes the values of a first start");
}

void WrongType(const FieldPath& field, const Value& v, const char* expected) {
  // A null keeps the default without a line: the writer itself produces null for NaN and
  // infinities.
  if (v.kind == Value::Kind::Null) return;
  Report(field, "holds " + v.Text() + ", not " + expected + "; it keeps its default");
}

// A whole number in the value, when it holds one (a float counts when it is whole).
bool WholeNumber(const Value& v, std::int64_t& out, bool& tooLarge) {
  tooLarge = false;
  switch (v.kind) {
    case Value::Kind::Integer:
      out = v.integer;
      return true;
    case Value::Kind::Unsigned:
      // Checked before the cast, which would otherwise turn a value above the int64 maximum into a
      // negative number.
      if (v.unsignedInteger > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        tooLarge = true;
        return false;
      }
      out = static_cast<std::int64_t>(v.unsignedInteger);
      return true;
    case Value::Kind::Float:
      if (std::isinf(v.number)) {
        tooLarge = true;
        return false;
      }
      // 3.0 passes as 3, while 3.5 and NaN are refused as the wrong type, not as too large.
      if (!std::isfinite(v.number) || std::floor(v.number) != v.number) return false;
      // 2^63 is the first double beyond the int64 range.
      if (std::fabs(v.number) >= 9223372036854775808.0) {
        tooLarge = true;
        return false;
      }
      out = static_cast<std::int64_t>(v.number);
      return true;
    default:
      return false;
  }
}

// Reads into 64 bits first and narrows only after the range check, whose ends are both inclusive.
// For a byte, 255 is taken and 256 is refused; it does not wrap to 0.
template <class Int>
bool TakeWhole(const FieldPath& field, const Value& v, Int& out, std::int64_t low, std::int64_t high,
               const char* expected) {
  std::int64_t x = 0;
  bool tooLarge = false;
  if (!WholeNumber(v, x, tooLarge)) {
    // Text() already describes an infinity as a number too large to read, so the line leaves out
    // the remark about what the field can hold.
    if (tooLarge && v.kind == Value::Kind::Float && std::isinf(v.number)) {
      Report(field, "holds " + v.Text() + "; it keeps its default");
    } else if (tooLarge) {
      Report(field, "holds " + v.Text() + ", more than the field can hold; it keeps its default");
    } else {
      WrongType(field, v, expected);
    }
    return false;
  }
  if (x < low || x > high) {
    Report(field, "holds " + v.Text() + ", more than the field can hold; it keeps its default");
    return false;
  }
  out = static_cast<Int>(x);
  return true;
}

// Clamps one field of every entry of a list and logs the list once.
template <class Entry>
void ClampEach(const char* listName, const char* fieldName, std::vector<Entry>& list, int MissionData::*member,
               int low, int high) {
  std::size_t changed = 0;
  std::size_t first = 0;
  int firstValue = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    int& v = list[i].*member;
    if (v >= low && v <= high) continue;
    // The first offender is remembered before its value is overwritten below, so the log line can
    // quote what the file held.
    if (changed++ == 0) {
      first = i;
      firstValue = v;
    }
    v = v < low ? low : high;
  }
  if (changed == 0) return;
  // The path nodes point to their parents on this stack frame, so all three must live until Report
  // has built its text.
  FieldPath list_{nullptr, listName};
  FieldPath entry{&list_, {}, static_cast<std::ptrdiff_t>(first)};
  FieldPath path{&entry, fieldName};
  // The entry named in the line is not counted again: 3 changed entries give "(and 2 more
  // entries)".
  std::string more = changed > 1 ? " (and " + std::to_string(changed - 1) + " more entries)" : "";
  Report(path, "holds " + std::to_string(firstValue) + ", outside what the game makes (" + std::to_string(low) +
                   " to " + std::to_string(high) + ")" + more + "; it is read as the nearest of these");
}

template <class List>
void StarterOwedOnlyToAnEmptyRoster(const char* flagName, const char* faction, bool& flag, const List& roster) {
  // A missing or empty roster leaves the flag set, so the starter is still owed.
  if (!flag || !roster || roster->empty()) return;
  FieldPath parent{nullptr, "playerData"};
  FieldPath path{&parent, flagName};
  Emit(engine::LogLevel::Warning, "Save field " + path.Text() + " is set, but the " + faction +
                                      " roster owns characters; no starter is granted again");
  flag = false;
}

// A null record means a field at the top level of the save, whose path then has no parent.
void NotNegative(const char* record, const char* fieldName, int& v) {
  if (v >= 0) return;
  FieldPath parent{nullptr, record ? record : ""};
  FieldPath path{record ? &parent : nullptr, fieldName};
  Report(path, "holds " + std::to_string(v) + ", a negative count; it is read as 0");
  v = 0;
}

}  // namespace

// The parent links lead from the leaf to the root, so the chain is collected first and printed
// backwards. A list, its entry 2 and a field give "AgentData[2].Level". A node with neither index
// nor key adds nothing.
std::string FieldPath::Text() const {
  std::vector<const FieldPath*> chain;
  for (const FieldPath* p = this; p; p = p->parent) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const FieldPath& p = **it;
    if (p.index >= 0) {
      out += "[" + std::to_string(p.index) + "]";
    } else if (!p.key.empty()) {
      if (!out.empty()) out += '.';
      out += p.key;
    }
  }
  return out;
}

std::string Value::Text() const {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return boolean ? "true" : "false";
    case Kind::Integer: return std::to_string(integer);
    case Kind::Unsigned: return std::to_string(unsignedInteger);
    case Kind::Float: {
      if (std::isinf(number)) return "a number too large to read";
      char buf[32];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number);
      return ec == std::errc() ? std::string(buf, end) : "a number";
    }
    case Kind::String: {
      constexpr std::size_t kShown = 40;
      std::string s(text.substr(0, kShown));
      return "\"" + s + (text.size() > kShown ? "...\"" : "\"");
    }
    case Kind::BrokenText: return "a text with a lone surrogate";
    case Kind::Array: return "a list";
    case Kind::Object: return "a record";
  }
  return "a value";
}

bool Take(const FieldPath& field, const Value& v, int& out) {
  return TakeWhole(field, v, out, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                   "a whole number");
}

bool Take(const FieldPath& field, const Value& v, std::int64_t& out) {
  return TakeWhole(field, v, out, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                   "a whole number");
}

bool TakeByte(const FieldPath& field, const Value& v, std::uint8_t& out) {
  return TakeWhole(field, v, out, 0, 255, "a whole number from 0 to 255");
}

bool Take(const FieldPath& field, const Value& v, float& out) {
  double x = 0;
  switch (v.kind) {
    case Value::Kind::Integer: x = static_cast<double>(v.integer); break;
    case Value::Kind::Unsigned: x = static_cast<double>(v.unsignedInteger); break;
    case Value::Kind::Float: x = v.number; break;
    default: WrongType(field, v, "a number"); return false;
  }
  auto f = static_cast<float>(x);
  // Tests the double before the float: an infinity here was already too large for the reader,
  // while a finite double such as 1e300 fails only the float check below and gets the other
  // wording.
  if (std::isinf(x)) {
    Report(field, "holds " + v.Text() + "; it keeps its default");
    return false;
  }
  if (!std::isfinite(f)) {
    Report(field, "holds " + v.Text() + ", more than the field can hold; it keeps its default");
    return false;
  }
  out = f;
  return true;
}

bool Take(const FieldPath& field, const Value& v, bool& out) {
  // Numbers are not converted: 0 and 1 are refused like any other wrong type.
  if (v.kind != Value::Kind::Bool) {
    WrongType(field, v, "true or false");
    return false;
  }
  out = v.boolean;
  return true;
}

bool Take(const FieldPath& field, const Value& v, std::string& out) {
  if (v.kind == Value::Kind::BrokenText) {
    Report(field, "holds " + v.Text() + "; it keeps its default");
    return false;
  }
  if (v.kind != Value::Kind::String) {
    WrongType(field, v, "a text");
    return false;
  }
  out.assign(v.text);
  return true;
}

void WrongShape(const FieldPath& field, const Value& v, const char* expected) { WrongType(field, v, expected); }

namespace {
// Atomic because the length may be set on one thread while another reads a limit.
std::atomic<std::size_t> campaignLength{kDefaultMissions};
}  // namespace

void SetCampaignLength(std::size_t missions) { campaignLength = missions; }

// Mission lists may be ten times the campaign length, so a campaign of 30 missions allows 300
// entries; any other name gets the fixed catalogue bound.
std::size_t ListLimit(std::string_view listName) {
  if (listName == "agentMissionData" || listName == "vorlinMissionData") return 10 * campaignLength;
  return kMaxCatalogueEntries;
}

// Only logs; the list is not touched here, so the caller has to do the cutting.
void ListTooLong(const FieldPath& field, std::size_t count, std::size_t limit) {
  Report(field, "holds " + std::to_string(count) + " entries, more than the game makes (" + std::to_string(limit) +
                    "); the first " + std::to_string(limit) + " are kept");
}

// Takes the values of FirstStart(), which are not necessarily the member defaults of a plain
// PlayerData.
void MissingRecord(const FieldPath& field, PlayerData& d) {
  ReportMissing(field);
  d = PlayerData::FirstStart();
}

void MissingRecord(const FieldPath& field, PlayerOnlineData& d) {
  ReportMissing(field);
  d = PlayerOnlineData::FirstStart();
}

void MissingRecord(const FieldPath& field, Boosters& d) {
  ReportMissing(field);
  d = Boosters{};
}

// Runs on a filled Data; missing lists are skipped and stay missing. Only the lower end of
// experienceCurrent is handled here, its upper end in BoundExperience.
void Bound(Data& d) {
  if (d.agentMissionData) {
    ClampEach("agentMissionData", "enemyCount", *d.agentMissionData, &MissionData::enemyCount, kMinEnemies,
              kMaxEnemies);
    // The upper bound is the largest int, so only negative rewards change.
    ClampEach("agentMissionData", "rewardCash", *d.agentMissionData, &MissionData::rewardCash, 0,
              std::numeric_limits<int>::max());
  }
  if (d.vorlinMissionData) {
    ClampEach("vorlinMissionData", "enemyCount", *d.vorlinMissionData, &MissionData::enemyCount, kMinEnemies,
              kMaxEnemies);
    ClampEach("vorlinMissionData", "rewardCash", *d.vorlinMissionData, &MissionData::rewardCash, 0,
              std::numeric_limits<int>::max());
  }
  NotNegative("playerData", "cash", d.playerData.cash);
  NotNegative("playerData", "keys", d.playerData.keys);
  NotNegative("playerData", "experienceCurrent", d.playerData.experienceCurrent);
  NotNegative("boosters", "shieldBooster", d.boosters.shieldBooster);
  NotNegative("boosters", "energyBooster", d.boosters.energyBooster);
  NotNegative("boosters", "speedBooster", d.boosters.speedBooster);
  NotNegative("boosters", "secondlifeBooster", d.boosters.secondlifeBooster);
  NotNegative(nullptr, "gameOpenCounter", d.gameOpenCounter);
}

// Needs both rosters already read, since it clears a flag by looking at the list beside it.
void StartersOwedToEmptyRosters(Data& d) {
  StarterOwedOnlyToAnEmptyRoster("firstInitAgent", "Agent", d.playerData.firstInitAgent, d.AgentData);
  StarterOwedOnlyToAnEmptyRoster("firstInitVorlin", "Vorlin", d.playerData.firstInitVorlin, d.VorlinData);
}

void BoundExperience(PlayerData& d) {
  // Progress stays below the total: 2000 allows at most 1999, so 2500 is read as 1999. A total of
  // zero or less allows 0, not a negative maximum.
  int most = d.experienceTotal > 0 ? d.experienceTotal - 1 : 0;
  if (d.experienceCurrent <= most) return;
  FieldPath parent{nullptr, "playerData"};
  FieldPath path{&parent, "experienceCurrent"};
  Report(path, "holds " + std::to_string(d.experienceCurrent) + ", more than the pass track holds (" +
                   std::to_string(most) + " of " + std::to_string(d.experienceTotal) + "); it is read as " +
                   std::to_string(most));
  d.experienceCurrent = most;
}

}  // namespace save_rules
