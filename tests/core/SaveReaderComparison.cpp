/*
 * Runs one save text through the tree reader and the streaming reader and puts into words where
 * they disagree; an empty result means they agree. RunReader collects the verdict, the profile and
 * the log lines of one run, and Differences compares two such outcomes. SampleTexts supplies the
 * inputs, from whole written profiles to broken ones. The runs go one after the other through the
 * shared log and the shared random state, so nothing else may log or draw numbers meanwhile.
 */
#include "tests/core/SaveReaderComparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/SaveFormat.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "tests/core/SaveDomReader.h"

namespace save_reader_comparison {

namespace {

// What one reader made of a text. `data` means something just when `ok` is set; `error` and
// `lines` are compared even for a refused text.
struct Outcome {
  bool ok = false;
  std::string error;
  Data data;
  std::vector<std::string> lines;
};

// Read is called once with the profile and the error text to fill. The sink is attached around
// that call alone, so the lines belong to this reader.
template <class Read>
Outcome RunReader(Read read) {
  Outcome out;
  auto sink = std::make_shared<engine::MemoryLogSink>();
  engine::Log::AddSink(sink);
  engine::Random::InitState(7);  // a missing record draws the same nickname in both runs
  out.ok = read(out.data, out.error);
  engine::Log::RemoveSink(sink);
  // The level is part of the line, so the same words logged as a warning by one reader and an
  // error by the other count as a difference.
  for (const engine::LogEntry& e : sink->Entries()) out.lines.push_back(std::string(engine::ToString(e.level)) + ": " + e.text);
  // The tree reader reports in the order of the Visit lists, and a reader that follows the text
  // may report in another. Sorting takes the order out of the comparison but keeps repeated lines,
  // so a message logged twice by one reader and once by the other still shows.
  std::sort(out.lines.begin(), out.lines.end());
  return out;
}

// One indented line per entry, with "(none)" standing in for an empty list so that the report
// shows which side was silent.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n    " + line;
  return out.empty() ? "\n    (none)" : out;
}

}  // namespace

// Each comparison adds its own paragraph, so one text can report a different outcome and different
// log lines together.
std::string Differences(std::string_view text) {
  // The tree reader wants a std::string. The copy is made by length, so NUL bytes inside the text
  // reach it too.
  Outcome tree = RunReader([&](Data& d, std::string& e) { return save_dom_reader::FromJson(std::string(text), d, e); });
  Outcome stream = RunReader([&](Data& d, std::string& e) { return save_format::FromJson(text, d, e); });
  std::string out;
  if (tree.ok != stream.ok || tree.error != stream.error) {
    out += "outcome: tree " + (tree.ok ? std::string("read it") : "refused it (" + tree.error + ")") + ", stream " +
           (stream.ok ? std::string("read it") : "refused it (" + stream.error + ")") + "\n";
  }
  // Profiles are compared when both readers accepted the text; after a refusal the tree reader
  // leaves its profile as it was.
  if (tree.ok && stream.ok && !(tree.data == stream.data)) {
    out += "profiles differ:\n  tree   " + save_format::ToJson(tree.data) + "\n  stream " +
           save_format::ToJson(stream.data) + "\n";
  }
  // Checked for refused texts as well. The tree reader parses everything before it applies a rule,
  // so {"playerData":{"cash":"x"},"broken" is refused without a word about cash, and the streaming
  // reader must not have logged one either.
  if (tree.lines != stream.lines) out += "log lines differ:\n  tree" + Lines(tree.lines) + "\n  stream" + Lines(stream.lines) + "\n";
  return out;
}

namespace {

// A profile at the edges of its types: the largest and the smallest positive float, the lowest
// 64-bit integer, a negative zero and a NaN, which JSON cannot write as a number. It reaches the
// readers as text through ToJson, so what is tested is reading back what the game writes.
Data WrittenProfile() {
  Data d = Data::FirstStart();
  d.currentAgent = 1;
  d.currentFraction = 1;
  d.playerData.cash = 123456;
  d.playerData.sessionStartTime = std::numeric_limits<float>::max();
  d.playerData.musicVolume = std::numeric_limits<float>::denorm_min();
  d.playerOnlineData.Nickname = "\xC3\x89lodie \xE5\xBF\x8D\xE8\x80\x85 \xF0\x9F\x9A\x80 \"quoted\" \\ back\t";
  d.playerOnlineData.LookSensivity = 1.0f / 3.0f;
  d.playerOnlineData.SoundVolume = std::numeric_limits<float>::quiet_NaN();
  d.playerOnlineData.LastEnterTimeUtc = std::numeric_limits<std::int64_t>::min();
  d.playerOnlineData.visitedSocialMedia = std::vector<std::uint8_t>{1, 0, 255};
  d.playerOnlineData.UID = "uid-1";
  d.boosters = {1, 2, 3, 4};
  AgentData a;
  a.id = 7;
  a.isBuy = true;
  a.name = "Scout";
  a.Damage = 412.75f;
  a.Health = 1e-7f;
  d.AgentData->push_back(a);
  VorlinData v;
  v.name = "Drone";
  v.Damage = -0.0f;
  d.VorlinData->push_back(v);
  // Thirty missions with flags that change along the list. The division drops its remainder, so
  // the third value is 3 up to i = 19 and 4 from there. For i = 20 the agent entry reads 20, 4,
  // 50, false, true, true. Its last flag skips i = 0, while that of the vorlin entry is set there
  // too.
  for (int i = 0; i < 30; ++i) {
    d.agentMissionData->push_back({"Map_Canyon", i, 3 + i / 20, 30 + i, i < 12, i % 2 == 0, i % 10 == 0 && i > 0});
    d.vorlinMissionData->push_back({"Map_Dunes", i, 3 + i / 20, 30 + i, i < 4, i % 10 == 0});
  }
  d.vorlinPassData->assign(30, VorlinPassData{true});
  d.promoList = std::make_shared<std::vector<PromoList>>(std::vector<PromoList>{{"WELCOME", 500, true}});
  d.taskList = std::make_shared<std::vector<Tasks>>(std::vector<Tasks>{{"https://example.org", 1, 100, false}});
  d.gameOpenCounter = 42;
  return d;
}

// Repeat("[", 3) gives "[[["; zero times gives an empty text.
std::string Repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// A JSON list of `count` equal entries. `tail` goes in as it stands before the closing bracket and
// brings its own comma: List("1", 2, ",tru") gives [1,1,tru], a list that is broken after its good
// entries.
std::string List(const std::string& entry, int count, const std::string& tail = "") {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + entry;
  return out + tail + "]";
}

}  // namespace

// Texts on which the two readers have to agree in result, error and log. Broken ones matter as
// much as good ones, since a reader working its way through the text may already have taken values
// when it meets the damage. The group of lists past their bounds puts 100 good entries first:
// misfit entries after them are valid JSON and pass, but ",tru" must still have the whole text
// refused.
std::vector<std::string> SampleTexts() {
  // Texts with a NUL byte are built with an explicit length, because a plain literal would be cut
  // at that byte; the number has to follow when such a text changes. "a\x01" and "b" are separate
  // literals since b is a hex digit and would join the escape. The nested texts go 5000 brackets
  // deep, more than a reader calling itself for each level may have stack for, and one of them
  // closes 4999 to end up unbalanced.
  std::vector<std::string> texts = {
      save_format::ToJson(Data::FirstStart()),
      save_format::ToJson(WrittenProfile()),
      save_format::ToJson(Data{}),
      // Wrong types, whole floats, numbers the fields cannot hold, bounds.
      R"({"playerData":{"cash":777.0,"keys":2,"experienceCurrent":-2.0}})",
      R"({"playerData":{"cash":3000000000,"keys":-1},"boosters":{"shieldBooster":-5,"speedBooster":2}})",
      R"({"playerData":{"cash":"777","isRated":1,"musicVolume":"x","SoundVolume":1e-50,"sessionStartTime":3.4028235e38}})",
      R"({"playerOnlineData":{"Nickname":5,"LookSensivity":"fast","NicknameDirty":null,"UID":7,)"
      R"("visitedSocialMedia":[1,300,"x",2,[3],{"a":1},-1,2.0,null]}})",
      R"({"playerOnlineData":{"LastEnterTimeUtc":9223372036854775807,"visitedSocialMedia":{}}})",
      R"({"playerOnlineData":{"LastEnterTimeUtc":18446744073709551615}})",
      R"({"playerOnlineData":{"LastEnterTimeUtc":-9223372036854775809}})",
      R"({"playerOnlineData":{"LastEnterTimeUtc":1e19,"UID":null,"Nickname":"\u0000x"}})",
      R"({"AgentData":{},"VorlinData":5,"promoList":null,"taskList":[null,1,{"link":"x","id":1.5}],"gameOpenCounter":-4})",
      R"({"agentMissionData":[3,{"level":1,"enemyCount":100000},{"enemyCount":-3}],)"
      R"("vorlinMissionData":[{"enemyCount":21,"rewardCash":-3}]})",
      R"({"playerData":5,"playerOnlineData":[],"boosters":"none"})",
      "{}",
      // A member met twice counts as its last appearance.
      R"({"playerData":{"cash":5,"cash":"x","keys":3},"playerData":{"keys":3,"keys":-1}})",
      R"({"boosters":5,"boosters":{"energyBooster":2}})",
      R"({"boosters":{"energyBooster":2},"boosters":5})",
      R"({"AgentData":[{"name":"a","name":1}],"AgentData":7,"currentAgent":1,"currentAgent":"x"})",
      R"({"agentMissionData":[{"enemyCount":50}],"agentMissionData":[{"enemyCount":60}]})",
      // Members nobody reads, escaped names, blanks.
      R"({"unknown":{"deep":[1,{"x":[true,false,null,"\u00e9\ud83d\ude80",-0.5e-3]}]},"currentAgent":2})",
      R"({"c\u0075rrentAgent":3,"playerData":{"\u0063ash":10},"cash":4})",
      "{ \"currentAgent\" : 1 ,\n\t\"currentVorlin\":2\r\n}\n",
      "\xEF\xBB\xBF{\"currentAgent\":1}",
      // Numbers.
      R"({"currentAgent":-0,"currentVorlin":1E2,"currentFraction":1.0e+2,"PlayEnteredTimes":-1.5E-0})",
      R"({"currentAgent":123456789012345678901234567890,"gameOpenCounter":0e400})",
      R"({"playerData":{"musicVolume":1e39}})",
      R"({"x":1e39})",
      R"({"x":-1e-400,"playerData":{"SoundVolume":1.00000005960464477539062500000001}})",
      R"({"playerData":{"SoundVolume":0.1,"musicVolume":16777217,"sessionStartTime":-3.40282357e38}})",
      R"({"currentAgent":01})",
      R"({"currentAgent":1.})",
      R"({"currentAgent":.5})",
      R"({"currentAgent":+1})",
      R"({"currentAgent":-})",
      R"({"currentAgent":1e})",
      R"({"currentAgent":0x10})",
      // Strings.
      R"({"playerOnlineData":{"Nickname":"\ud800"}})",
      R"({"playerOnlineData":{"Nickname":"\udc00"}})",
      R"({"playerOnlineData":{"Nickname":"\ud83d\ude80\/\b\f\n\r\t"}})",
      "{\"playerOnlineData\":{\"Nickname\":\"a\x01" "b\"}}",
      R"({"playerOnlineData":{"Nickname":"\x"}})",
      R"({"playerOnlineData":{"Nickname":"\u12"}})",
      "{\"playerOnlineData\":{\"Nickname\":\"\xFF\"}}",
      "{\"playerOnlineData\":{\"Nickname\":\"\xC3\x28\"}}",
      "{\"playerOnlineData\":{\"Nickname\":\"\xED\xA0\x80\"}}",
      std::string("{\"playerOnlineData\":{\"Nickname\":\"a\0b\"}}", 37),
      // A NUL byte ends the text.
      std::string("{\"currentAgent\":1} \0{garbage", 28),
      std::string("{\"currentAgent\":1\0}", 19),
      // Broken structure.
      R"({"x":[1 2]})",
      R"({"x":{"b":1 "c":2}})",
      R"({"currentAgent" 1})",
      R"({"currentAgent":1,})",
      R"({"x":[1,]})",
      R"({"x":[1}]})",
      R"({,})",
      R"({"x":tru})",
      R"({"x":nul})",
      R"({"x":truex})",
      R"({"x":nulll})",
      R"({"currentAgent":1)",
      R"({"currentAgent":1}})",
      R"({"currentAgent":1} {})",
      R"({"currentAgent":1}x)",
      R"({"playerData":{"cash":"x"},"broken")",
      R"({"playerData":{"cash":"x"}, "AgentData":[{"name":5}, 7}])",
      // Other roots.
      "5", "\"text\"", "[1,2,3]", "[]", "null", "true", "[1,", "[1]]", "5 6", "", "   ", "\xEF\xBB\xBF", "\xEF\xBB",
      // Deep nesting, balanced and not.
      "{\"x\":" + Repeat("[", 5000) + Repeat("]", 5000) + ",\"currentAgent\":1}",
      "{\"x\":" + Repeat("[{\"y\":", 2000) + "0" + Repeat("}]", 2000) + "}",
      "{\"x\":" + Repeat("[", 5000) + Repeat("]", 4999) + "}",
      // Lists past their bounds: what lies past the bound is checked but not read.
      "{\"AgentData\":" + List("{\"name\":\"Scout\"}", 100, ",5,{\"name\":7}") + "}",
      "{\"AgentData\":" + List("{\"name\":\"Scout\"}", 100, ",tru") + "}",
      "{\"vorlinPassData\":" + List("{\"isClaimed\":true}", 101) + "}",
      "{\"playerOnlineData\":{\"visitedSocialMedia\":" + List("1", 100, ",300,\"x\"") + "}}",
      "{\"vorlinMissionData\":" + List("{}", 50002) + "}",
  };
  return texts;
}

}  // namespace save_reader_comparison
