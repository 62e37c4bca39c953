// What any reader of the save file must do with what it meets: wrong types
// logged with their value, whole floats read as whole numbers, missing records
// with their first-start values, and bounds on what the game cannot produce.
// The cases go through save_format::FromJson, the one entry of every reader.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/SaveFormat.h"
#include "core/SaveManager.h"
#include "core/SaveRules.h"
#include "tests/core/CoreFixture.h"

namespace {

// Feeds short JSON texts to save_format::FromJson and checks four things: the return value, the
// error text, the Data it fills and the lines it logs. Two outcomes are kept apart: a member with
// an unusable value costs only that member and a log line, while broken JSON refuses the whole
// text. The table test covers the rules member by member, and the later tests cover missing
// records, refused texts and a full trip through SaveManager. The fixture's log is shared by the
// cases of a test, so it is cleared before each case that checks it.
std::string Entries(int count, const std::string& entry) {
  std::string out = "[";
  // The comma goes before each entry but the first, so a count of 3 with "{}" gives [{},{},{}] and
  // a count of 0 gives a valid empty list.
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + entry;
  return out + "]";
}

}  // namespace

class SaveReaderTest : public CoreFixture {};

// Each row must load with FromJson returning true, even the rows that expect an error line: a bad
// value is reported, never a reason to refuse the save.
TEST_F(SaveReaderTest, EveryMemberGoesThroughTheRules) {
  struct Case {
    const char* what;
    // An owning string, because the long-list rows are joined at run time with Entries.
    std::string json;
    std::function<void(const Data&)> check;
    const char* errorLine;  // empty: nothing logged at error level
  };
  const std::vector<Case> cases = {
      {"a whole float is a whole number", R"({"playerData":{"cash":777.0,"keys":2}})",
       [](const Data& d) { EXPECT_EQ(d.playerData.cash, 777); }, ""},
      {"a whole float for a long", R"({"playerOnlineData":{"LastEnterTimeUtc":1000.0}})",
       [](const Data& d) { EXPECT_EQ(d.playerOnlineData.LastEnterTimeUtc, 1000); }, ""},
      {"a number too big for coins", R"({"playerData":{"cash":3000000000,"keys":2}})",
       [](const Data& d) {
         // 3000000000 is above 2147483647, the top of a 32-bit int. The value is neither wrapped
         // nor clamped; the field stays at its default.
         EXPECT_EQ(d.playerData.cash, 0);
         EXPECT_EQ(d.playerData.keys, 2);  // the rest of the record is kept
       },
       "Save field playerData.cash holds 3000000000, more than the field can hold"},
      {"a number beyond single precision for coins", R"({"playerData":{"cash":1e39,"keys":2}})",
       [](const Data& d) {
         // 1e39 is past the largest float, about 3.4e38, so it takes a different path from
         // 3000000000 above: the message does not repeat the number.
         EXPECT_EQ(d.playerData.cash, 0);
         EXPECT_EQ(d.playerData.keys, 2);
       },
       "Save field playerData.cash holds a number too large to read; it keeps its default"},
      {"a 40-digit whole number for coins",
       R"({"playerData":{"cash":-1234567890123456789012345678901234567890,"keys":2}})",
       [](const Data& d) { EXPECT_EQ(d.playerData.keys, 2); },
       "Save field playerData.cash holds a number too large to read; it keeps its default"},
      {"a number beyond single precision for a float", R"({"playerOnlineData":{"LookSensivity":1e39,"UID":"u"}})",
       [](const Data& d) {
         // 1.0 is the field's default here, not a clamped reading. UID comes after the bad member
         // and shows that reading goes on.
         EXPECT_EQ(d.playerOnlineData.LookSensivity, 1.0f);
         EXPECT_EQ(d.playerOnlineData.UID, "u");
       },
       "Save field playerOnlineData.LookSensivity holds a number too large to read; it keeps its default"},
      {"a number beyond single precision for a flag", R"({"playerData":{"isRated":1e39}})",
       [](const Data& d) { EXPECT_FALSE(d.playerData.isRated); },
       "Save field playerData.isRated holds a number too large to read, not true or false"},
      {"a number beyond single precision nobody reads", R"({"extra":[1e39,-1e400],"gameOpenCounter":4})",
       [](const Data& d) { EXPECT_EQ(d.gameOpenCounter, 4); }, ""},
      {"a lone surrogate in a text", R"({"playerOnlineData":{"Nickname":"Kes\ud800trel","UID":"u"}})",
       [](const Data& d) {
         EXPECT_EQ(d.playerOnlineData.Nickname, "");
         EXPECT_EQ(d.playerOnlineData.UID, "u");
       },
       "Save field playerOnlineData.Nickname holds a text with a lone surrogate; it keeps its default"},
      {"a lone low surrogate in a list entry", R"({"AgentData":[{"name":"\udc00","Level":4}]})",
       [](const Data& d) {
         // Fatal on purpose: front() on an empty list is undefined, so the checks below must not
         // run without the entry.
         ASSERT_EQ(d.AgentData->size(), 1u);
         EXPECT_EQ(d.AgentData->front().name, "");
         EXPECT_EQ(d.AgentData->front().Level, 4);
       },
       "Save field AgentData[0].name holds a text with a lone surrogate; it keeps its default"},
      {"a lone surrogate for a number", R"({"currentAgent":"\ud800","currentVorlin":1})",
       [](const Data& d) { EXPECT_EQ(d.currentVorlin, 1); },
       "Save field currentAgent holds a text with a lone surrogate, not a whole number"},
      {"lone surrogates nobody reads", R"({"\ud800":1,"x":{"\udfff":"\udbff"},"currentVorlin":1})",
       [](const Data& d) { EXPECT_EQ(d.currentVorlin, 1); }, ""},
      {"a surrogate pair is a text", R"({"playerOnlineData":{"Nickname":"\ud83d\ude80"}})",
       [](const Data& d) { EXPECT_EQ(d.playerOnlineData.Nickname, "\xF0\x9F\x9A\x80"); }, ""},
      {"a fraction for coins", R"({"playerData":{"cash":12.5}})",
       [](const Data& d) { EXPECT_EQ(d.playerData.cash, 0); },
       "Save field playerData.cash holds 12.5, not a whole number"},
      {"a text for coins", R"({"playerData":{"cash":"777"}})", [](const Data& d) { EXPECT_EQ(d.playerData.cash, 0); },
       "Save field playerData.cash holds \"777\", not a whole number"},
      {"a number for a flag", R"({"playerData":{"isRated":1}})",
       [](const Data& d) { EXPECT_FALSE(d.playerData.isRated); },
       "Save field playerData.isRated holds 1, not true or false"},
      {"a text for a float", R"({"playerOnlineData":{"LookSensivity":"fast"}})",
       [](const Data& d) { EXPECT_EQ(d.playerOnlineData.LookSensivity, 1.0f); },
       "Save field playerOnlineData.LookSensivity holds \"fast\", not a number"},
      {"a whole number for a float", R"({"playerOnlineData":{"LookSensivity":2}})",
       [](const Data& d) { EXPECT_EQ(d.playerOnlineData.LookSensivity, 2.0f); }, ""},
      {"null is a missing member", R"({"playerData":{"cash":null}})",
       [](const Data& d) { EXPECT_EQ(d.playerData.cash, 0); }, ""},
      {"a number for a text", R"({"playerOnlineData":{"Nickname":5}})",
       [](const Data& d) { EXPECT_EQ(d.playerOnlineData.Nickname, ""); },
       "Save field playerOnlineData.Nickname holds 5, not a text"},
      {"bytes out of range", R"({"playerOnlineData":{"visitedSocialMedia":[1,300,"x",2]}})",
       [](const Data& d) {
         // 300 does not fit in a byte and "x" is no number. Both are left out and the rest close
         // up, unlike the mission lists, whose entries keep their places. The index in the
         // message, 1, is the place in the file.
         EXPECT_EQ(d.playerOnlineData.visitedSocialMedia, (std::vector<std::uint8_t>{1, 2}));
       },
       "Save field playerOnlineData.visitedSocialMedia[1] holds 300"},
      {"a record for a list", R"({"AgentData":{},"gameOpenCounter":4})",
       [](const Data& d) {
         // The list pointer stays null when the member has the wrong type, so code that uses a
         // freshly read Data must test it before following it.
         EXPECT_FALSE(d.AgentData);
         EXPECT_EQ(d.gameOpenCounter, 4);
       },
       "Save field AgentData holds a record, not a list"},
      {"a number for a list entry", R"({"agentMissionData":[3,{"level":1}]})",
       [](const Data& d) {
         // The 3 becomes a default record instead of being skipped; otherwise the mission with
         // level 1 would slide to index 0.
         ASSERT_EQ(d.agentMissionData->size(), 2u);  // the entries keep their places
         EXPECT_EQ((*d.agentMissionData)[1].level, 1);
       },
       "Save field agentMissionData[0] holds 3, not a record"},
      {"enemy counts the formula cannot give",
       R"({"agentMissionData":[{"enemyCount":100000},{"enemyCount":0},{"enemyCount":7}],)"
       R"("vorlinMissionData":[{"enemyCount":21}]})",
       [](const Data& d) {
         // Values are clamped to 3..20: 100000 comes down to 20, 0 goes up to 3, and 7 is kept.
         // The two bad agent entries share one line, the first in full and the other as "1 more".
         // The Vorlin list's 21 is not in that count.
         EXPECT_EQ((*d.agentMissionData)[0].enemyCount, 20);
         EXPECT_EQ((*d.agentMissionData)[1].enemyCount, 3);  // no mission is won before it starts
         EXPECT_EQ((*d.agentMissionData)[2].enemyCount, 7);
         EXPECT_EQ((*d.vorlinMissionData)[0].enemyCount, 20);
       },
       "Save field agentMissionData[0].enemyCount holds 100000, outside what the game makes (3 to 20) (and 1 more "
       "entries)"},
      {"negative counts", R"({"boosters":{"shieldBooster":-5,"speedBooster":2},"playerData":{"keys":-1}})",
       [](const Data& d) {
         EXPECT_EQ(d.boosters.shieldBooster, 0);
         EXPECT_EQ(d.boosters.speedBooster, 2);
         EXPECT_EQ(d.playerData.keys, 0);
       },
       "Save field boosters.shieldBooster holds -5, a negative count; it is read as 0"},
      {"a roster longer than any catalogue", R"({"AgentData":)" + Entries(150, R"({"name":"Scout"})") + "}",
       [](const Data& d) { EXPECT_EQ(d.AgentData->size(), 100u); },
       "Save field AgentData holds 150 entries, more than the game makes (100); the first 100 are kept"},
      {"ten times the missions of the campaign", R"({"vorlinMissionData":)" + Entries(50003, "{}") + "}",
       [](const Data& d) { EXPECT_EQ(d.vorlinMissionData->size(), 10 * save_rules::kDefaultMissions); },
       "Save field vorlinMissionData holds 50003 entries, more than the game makes (50000)"},
      {"a campaign a later version made shorter", R"({"vorlinMissionData":)" + Entries(6000, R"({"enemyCount":3})") + "}",
       [](const Data& d) { EXPECT_EQ(d.vorlinMissionData->size(), 6000u); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A line left from the row before could satisfy the Contains check or trip the check that
    // nothing was logged.
    log->Clear();
    // A new Data for each row, so an expected default such as cash 0 cannot be a leftover of an
    // earlier text.
    Data d;
    std::string error;
    ASSERT_TRUE(save_format::FromJson(c.json, d, error)) << error;
    // An ASSERT inside a check leaves only that lambda; the log checks below still run for the
    // row.
    c.check(d);
    // Looks at the first character, which is the terminator for "". Rows that expect no error must
    // therefore give "" and not a null pointer.
    if (*c.errorLine) {
      EXPECT_TRUE(log->Contains(c.errorLine, engine::LogLevel::Error));
    } else {
      // Only error level counts. Many rows leave out playerData, which logs a "Save field" warning
      // that is expected here.
      EXPECT_FALSE(log->Contains("Save field", engine::LogLevel::Error));
    }
  }
}

// Absent records and records of the wrong type, such as 5 or [], are treated alike.
TEST_F(SaveReaderTest, AMissingRecordTakesItsFirstStartValues) {
  for (const char* json : {R"({})", R"({"playerData":5,"playerOnlineData":[]})"}) {
    SCOPED_TRACE(json);
    log->Clear();
    Data d;
    std::string error;
    ASSERT_TRUE(save_format::FromJson(json, d, error));
    // Nothing is owned: the first-run flags stay set, so the menus grant the starters.
    EXPECT_EQ(d.playerData, PlayerData::FirstStart());
    // Only the six-letter prefix is compared; the test leaves the rest of the generated name open.
    EXPECT_EQ(d.playerOnlineData.Nickname.substr(0, 6), "PLAYER");
    EXPECT_EQ(d.playerOnlineData.SoundVolume, 0.8f);
    EXPECT_TRUE(log->Contains("Save field playerData is missing; it takes the values of a first start",
                              engine::LogLevel::Warning));
  }
  // A record that is there keeps what it holds; its missing members keep the
  // record's own defaults.
  Data d;
  std::string error;
  ASSERT_TRUE(save_format::FromJson(R"({"playerData":{"cash":5}})", d, error));
  EXPECT_EQ(d.playerData.cash, 5);
  // A first start sets this flag, the record's own default does not. A record holding just cash
  // must not be topped up from the first-start values, or a starter would be granted again.
  EXPECT_FALSE(d.playerData.firstInitAgent);
}

TEST_F(SaveReaderTest, DamageThatIsNoValueStillRefusesTheText) {
  for (const char* json : {R"({"playerData":{"cash":1e}})", R"({"playerOnlineData":{"Nickname":"\ud800)",
                           R"({"playerOnlineData":{"Nickname":"\ud8"}})", R"({"playerOnlineData":{"Nickname":"\q"}})",
                           R"({"\ud800" 1})", R"({"currentAgent":1e39)", R"({"x":"\ud800":1})",
                           R"({"playerOnlineData":{"Nickname":"\udc00"}}})"}) {
    SCOPED_TRACE(json);
    Data d;
    std::string error;
    EXPECT_FALSE(save_format::FromJson(json, d, error));
    EXPECT_EQ(error, "not valid JSON");
  }
}

TEST_F(SaveReaderTest, AProfileWithoutPlayerDataKeepsItsCharactersSelectionAndName) {
  // The first-start flags are set only for a faction whose roster is empty, so
  // no second starter is granted to a profile that owns characters.
  for (std::string playerData : {"", R"("playerData":null,)", R"("playerData":5,)", R"("playerData":[],)"}) {
    SCOPED_TRACE(playerData);
    log->Clear();
    // Each playerData piece brings its own trailing comma, so the empty piece still leaves valid
    // JSON.
    std::string json = R"({"currentAgent":1,)" + playerData +
                       R"("playerOnlineData":{"Nickname":"Kestrel"},"AgentData":[{"name":"Scout","isBuy":true},)"
                       R"({"name":"Striker","isBuy":true}],"VorlinData":[]})";
    Data d;
    std::string error;
    ASSERT_TRUE(save_format::FromJson(json, d, error)) << error;
    // The first-start values would set this flag, but the two owned agents clear it.
    EXPECT_FALSE(d.playerData.firstInitAgent);
    EXPECT_TRUE(d.playerData.firstInitVorlin);  // nothing owned there: the Vorlin starter is still owed
    EXPECT_EQ(d.AgentData->size(), 2u);
    EXPECT_EQ(d.currentAgent, 1);
    EXPECT_EQ(d.playerOnlineData.Nickname, "Kestrel");
    EXPECT_TRUE(log->Contains("Save field playerData is missing; it takes the values of a first start"));
    EXPECT_TRUE(log->Contains("Save field playerData.firstInitAgent is set, but the Agent roster owns characters; "
                              "no starter is granted again"));
  }
}

TEST_F(SaveReaderTest, ABoundedProfileIsWrittenBackBounded) {
  // A roster of many thousand entries loads as the bound and is saved so.
  Data big = Data::FirstStart();
  // 20000 entries are 200 times the bound of 100. FirstStart supplies the list that is filled
  // here.
  big.AgentData->assign(20000, AgentData{});
  big.playerData.cash = 42;
  // Wait holds the test until this write has finished and tells whether it succeeded; loading
  // earlier could find no file yet.
  ASSERT_TRUE(SaveManager::SaveData(big).Wait());
  Data loaded = SaveManager::LoadData();
  EXPECT_EQ(loaded.AgentData->size(), 100u);
  // Cutting the roster must leave the rest of the profile alone.
  EXPECT_EQ(loaded.playerData.cash, 42);
  ASSERT_TRUE(SaveManager::SaveData(loaded).Wait());
  // Fewer bytes than the first roster had entries, so the file cannot still hold them all; the 100
  // kept ones have room for nearly 200 bytes each.
  EXPECT_LT(std::filesystem::file_size(SavePath()), 20000u);
}
