// The save file: its scramble, a round trip of every record, and what happens
// to missing, unreadable, truncated and interrupted files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/SaveFormat.h"
#include "core/SaveManager.h"
#include "engine/Utf8.h"
#include "tests/core/CoreFixture.h"

namespace fs = std::filesystem;

namespace {

// A profile whose values are easily lost on the way: the largest float, a third, a negative zero,
// characters of two, three and four UTF-8 bytes, quotes and a backslash. The lists that are pushed
// to must already exist in what FirstStart returns; promoList and taskList are created here.
Data RichProfile() {
  Data d = Data::FirstStart();
  d.currentAgent = 1;
  d.currentFraction = 1;
  d.playerData.cash = 123456;
  d.playerData.musicVolume = 0.1f;
  d.playerData.sessionStartTime = 3.40282347e38f;
  d.playerOnlineData.Nickname = "Élodie 忍者 🚀 \"quoted\" \\ back";
  d.playerOnlineData.LookSensivity = 1.0f / 3.0f;
  d.playerOnlineData.visitedSocialMedia = std::vector<std::uint8_t>{1, 0, 255};
  d.playerOnlineData.UID = "uid-1";
  d.boosters = {1, 2, 3, 4};
  AgentData a;
  a.id = 7;
  a.isBuy = true;
  a.name = "Scout";
  a.visualName = "Scout Mk II";
  a.priceCash = 1500;
  a.GrantedFree = true;
  a.UpgradePrice = 300;
  a.Damage = 412.75f;
  a.Health = 1e-7f;
  a.Level = 3;
  d.AgentData->push_back(a);
  VorlinData v;
  v.name = "Drone";
  v.Damage = -0.0f;
  d.VorlinData->push_back(v);
  d.agentMissionData->push_back({"Map_Canyon", 0, 3, 30, true, false, false});
  d.agentMissionData->push_back({"Map_Boss", 10, 10, 650, false, true, true});
  d.vorlinMissionData->push_back({"Map_Dunes", 0, 3, 30, false, false});
  d.vorlinPassData->push_back({true});
  d.promoList = std::make_shared<std::vector<PromoList>>(std::vector<PromoList>{{"WELCOME", 500, true}});
  d.taskList = std::make_shared<std::vector<Tasks>>(std::vector<Tasks>{{"https://example.org", 1, 100, false}});
  d.gameOpenCounter = 42;
  return d;
}

// The file's exact bytes, without newline translation. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class SaveFileTest : public CoreFixture {};

TEST_F(SaveFileTest, ScrambleIsItsOwnInverseAndKeepsSurrogatePairs) {
  // The rocket takes two UTF-16 units, D83D and DE80, so it shows whether both halves survive
  // being scrambled one by one.
  std::u16string text = u"Hi \U0001F680 é";
  EXPECT_EQ(SaveManager::EncryptDecrypt(SaveManager::EncryptDecrypt(text)), text);
  EXPECT_EQ(SaveManager::EncryptDecrypt(u""), u"");
  // The UTF-8 form agrees with the unit-by-unit scramble.
  std::string scrambled, back;
  // With key 90 (0x5A), H (0x48) becomes 0x12, and a second pass brings 0x48 back.
  ASSERT_TRUE(SaveManager::EncryptDecryptUtf8("Hi \xF0\x9F\x9A\x80 \xC3\xA9", scrambled, 90));
  ASSERT_TRUE(SaveManager::EncryptDecryptUtf8(scrambled, back, 90));
  EXPECT_EQ(back, "Hi \xF0\x9F\x9A\x80 \xC3\xA9");
  EXPECT_FALSE(SaveManager::EncryptDecryptUtf8("\xC3", scrambled, 90));  // cut-off sequence
}

namespace {

// The scramble as the file format defines it: UTF-8 to UTF-16 units, each unit
// XOR the key, back to UTF-8.
std::string ScrambleByUnits(const std::string& text, char16_t key) {
  // The loop has no step of its own: an ASCII byte moves i on here, and DecodeMultiByte has to
  // move it past a longer sequence.
  std::u16string units;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = p[i];
    if (cp < 0x80) {
      ++i;
    } else if (!utf8::DecodeMultiByte(p, text.size(), i, cp)) {
      // ASSERT macros need a function returning void, so the failure is added by hand and an empty
      // text returned.
      ADD_FAILURE() << "not UTF-8";
      return {};
    }
    if (cp >= 0x10000) {
      // U+1F680 less 0x10000 is 0xF680; its upper bits give 0x3D and its lower ten 0x280, hence
      // D83D and DE80.
      units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(cp);
    }
  }
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i] ^ key;
    // A key up to 255 changes just the low byte of a unit, so a high half stays a high half and
    // its partner a low one. With key 90, D83D DE80 becomes D867 DEDA, which joins to U+29EDA and
    // is written as one character.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
      u = 0x10000 + ((u - 0xD800) << 10) + ((units[++i] ^ key) - 0xDC00);
    }
    utf8::Append(out, u);
  }
  return out;
}

}  // namespace

TEST_F(SaveFileTest, TheByteScrambleIsTheUnitScrambleForEveryKey) {
  std::string json = save_format::ToJson(RichProfile());
  // Lengths of 7, 8 and 9 and non-ASCII characters at the start, end and between runs try the
  // borders of any eight-byte step. The literals are split because a digit right after \xA9 would
  // be read as part of that escape.
  const std::vector<std::string> texts = {
      "", "a", "1234567", "12345678", "123456789", json, "\xC3\xA9" + json + "\xC3\xA9",
      "1234567\xC3\xA9" "12345678\xF0\x9F\x9A\x80" "123456789\xE5\xBF\x8D" "x\xC2\x80\xDF\xBF"};
  // From 128 on a key changes how many bytes a character takes: 'a' (0x61) XOR 128 is 0xE1, two
  // bytes in UTF-8, while é (0xE9) shrinks to 0x69, one byte.
  for (int key : {1, 90, 127, 128, 200, 255}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE("key " + std::to_string(key) + ", text " + text.substr(0, 40));
      std::string scrambled;
      ASSERT_TRUE(SaveManager::EncryptDecryptUtf8(text, scrambled, key));
      EXPECT_EQ(scrambled, ScrambleByUnits(text, static_cast<char16_t>(key)));
    }
    // A broken sequence anywhere, after a long basic-range run too, refuses the text.
    std::string scrambled;
    EXPECT_FALSE(SaveManager::EncryptDecryptUtf8(json + "\xC3", scrambled, key));
    EXPECT_FALSE(SaveManager::EncryptDecryptUtf8("12345678\xFF" + json, scrambled, key));
  }
}

TEST_F(SaveFileTest, EveryRecordRoundTripsExactly) {
  Data d = RichProfile();
  // Wait() holds the test until the write is done; LoadData would otherwise race it.
  ASSERT_TRUE(SaveManager::SaveData(d).Wait());
  Data back = SaveManager::LoadData();
  EXPECT_TRUE(back == d);
  // RichProfile leaves this field alone, so it is FirstStart's value. It lies far beyond 2^53, so
  // a detour through double would change its last digits.
  EXPECT_EQ(back.playerOnlineData.LastEnterTimeUtc, 2650467743999999999LL);
  EXPECT_EQ(back.playerOnlineData.LookSensivity, 1.0f / 3.0f);
  EXPECT_TRUE(log->Contains(">>> Loaded Data", engine::LogLevel::Info));
  // Members appear in declaration order, compactly.
  std::string json = save_format::ToJson(d);
  // rfind with position 0 can match at the start alone, which makes this a test for a prefix.
  EXPECT_EQ(json.rfind("{\"currentAgent\":1,\"currentVorlin\":0,\"currentAgentMission\":0,", 0), 0u);
  EXPECT_EQ(json.find('\n'), std::string::npos);
  EXPECT_LT(json.find("\"boosters\""), json.find("\"PlayEnteredTimes\""));
}

TEST_F(SaveFileTest, NonFiniteFloatsAndBrokenTextKeepTheFileReadable) {
  Data d = Data::FirstStart();
  // JSON has no form for NaN or infinity. Such a field must come back as its default without
  // costing the rest of the file.
  d.playerOnlineData.LookSensivity = std::numeric_limits<float>::quiet_NaN();
  d.playerOnlineData.SoundVolume = std::numeric_limits<float>::infinity();
  d.playerOnlineData.Nickname = std::string("bad\xFF\xFE") + "name";
  ASSERT_TRUE(SaveManager::SaveData(d).Wait());
  Data back = SaveManager::LoadData();
  EXPECT_TRUE(log->Contains(">>> Loaded Data"));
  EXPECT_EQ(back.playerOnlineData.LookSensivity, 1.0f);  // the field's default
  EXPECT_EQ(back.playerOnlineData.SoundVolume, 0.8f);
  // FF and FE are each replaced by U+FFFD, the bytes EF BF BD, so two bad bytes give two
  // replacement characters.
  EXPECT_EQ(back.playerOnlineData.Nickname, "bad\xEF\xBF\xBD\xEF\xBF\xBDname");
}

TEST_F(SaveFileTest, MissingFileGivesSavedDefaults) {
  Data d = SaveManager::LoadData();
  // The load itself starts a save of the defaults; the file can be looked for once that write is
  // through.
  SaveManager::Flush();
  EXPECT_TRUE(log->Contains(">>> No file found"));
  EXPECT_TRUE(fs::exists(SavePath()));
  EXPECT_TRUE(d.playerData.firstInitAgent);
  EXPECT_EQ(d.playerData.experienceTotal, 2000);
  EXPECT_EQ(d.playerOnlineData.Nickname.substr(0, 6), "PLAYER");
  // What follows the six letters of PLAYER must begin with a number, as stoi throws otherwise;
  // 1000 and 9998 are both allowed.
  int number = std::stoi(d.playerOnlineData.Nickname.substr(6));
  EXPECT_GE(number, 1000);
  EXPECT_LE(number, 9998);
  EXPECT_FALSE(d.promoList);
}

TEST_F(SaveFileTest, UnreadableFilesAreKeptAsideAndReplacedByDefaults) {
  ASSERT_TRUE(SaveManager::SaveData(RichProfile()).Wait());
  std::string good = ReadFile(SavePath());
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"empty", ""},
      {"not UTF-8", "\xFF\xFF\xFF"},
      {"plain JSON under another key", "{\"currentAgent\":1}"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied for each case, so the count below sees the file this case set aside
    // and none from an earlier one.
    for (auto& e : fs::directory_iterator(dataDir)) fs::remove(e.path());
    std::ofstream(SavePath(), std::ios::binary) << c.bytes;
    log->Clear();
    // Plain JSON is valid UTF-8 but was never scrambled, so undoing the scramble spoils it: with
    // key 90 the opening brace (0x7B) turns into an exclamation mark (0x21).
    Data d = SaveManager::LoadData();
    EXPECT_TRUE(log->Contains(">>> Error loading Data"));
    // The good profile holds 123456, so 0 shows that nothing of the truncated half was taken over.
    EXPECT_EQ(d.playerData.cash, 0);
    int kept = 0;
    for (auto& e : fs::directory_iterator(dataDir)) {
      if (e.path().filename().string().rfind("save.data.broken-", 0) == 0) {
        ++kept;
        // The file set aside must hold the damaged bytes unchanged.
        EXPECT_EQ(ReadFile(e.path().string()), c.bytes);
      }
    }
    EXPECT_EQ(kept, 1);
  }
}

TEST_F(SaveFileTest, AKillDuringSavesLeavesAReadableProfile) {
  // A child saves as fast as it can and is killed at some moment; the file is
  // then the old or the new profile, never a broken one.
  std::string path = SavePath();
  // A complete profile is in place before the first child starts. The key must be the one LoadData
  // uses below.
  ASSERT_TRUE(SaveManager::SaveDataNow(RichProfile(), path, 90));
  for (int round = 0; round < 5; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A fork carries over just the calling thread, so the child saves directly with SaveDataNow
    // and does not count on a writer thread.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Once the child has dropped its copy of the read end, closing the parent's end leaves the
      // pipe without a reader and the child's next write cannot succeed.
      close(fds[0]);
      Data d = RichProfile();
      for (int i = 0;; ++i) {
        d.playerData.cash = i;
        SaveManager::SaveDataNow(d, path, 90);
        char tick = 1;
        // _exit skips the exit handlers and buffered output the child inherited from the test
        // program.
        if (write(fds[1], &tick, 1) != 1) _exit(0);
      }
    }
    close(fds[1]);
    // Let the child finish a few saves, then kill it somewhere inside the next.
    for (int saves = 0; saves < 3 + round * 2;) {
      char tick;
      if (read(fds[0], &tick, 1) == 1) ++saves;
    }
    kill(child, SIGKILL);
    close(fds[0]);
    // Reaps the child and makes sure it is gone before the file is read.
    waitpid(child, nullptr, 0);
    log->Clear();
    Data d = SaveManager::LoadData();
    EXPECT_TRUE(log->Contains(">>> Loaded Data")) << "round " << round;
    // Every save carries this nickname while cash changes, so the check holds whichever save the
    // kill left behind.
    EXPECT_EQ(d.playerOnlineData.Nickname, RichProfile().playerOnlineData.Nickname);
  }
}

TEST_F(SaveFileTest, AFailedWriteIsReportedAndLogged) {
  SaveManager::diskFullForTests = true;
  // The switch stays on until Wait() returns, since the write may run after SaveData has come
  // back.
  EXPECT_FALSE(SaveManager::SaveData(Data::FirstStart()).Wait());
  SaveManager::diskFullForTests = false;
  EXPECT_TRUE(log->Contains("could not be saved", engine::LogLevel::Error));
}

TEST_F(SaveFileTest, ASaveKeySettingThatIsNoKeyIsNamedOnceAndTheDefaultUsed) {
  struct Case {
    nlohmann::json value;
    const char* errorLine;
  };
  for (const Case& c : {Case{"abc", "Setting saveKey is not a whole number (\"abc\"); using the default key"},
                        Case{"12x", "Setting saveKey is not a whole number (\"12x\")"},
                        Case{90.5, "Setting saveKey is not a whole number (\"90.5\")"},
                        Case{300, "Setting saveKey must lie between 1 and 255 (it is 300)"}}) {
    SCOPED_TRACE(c.value.dump());
    log->Clear();
    engine::Settings::Set("saveKey", c.value);
    EXPECT_EQ(SaveManager::key(), SaveManager::kDefaultKey);
    // Asked a second time on purpose: the count below must still be 1, so a repeated read may not
    // log again.
    EXPECT_EQ(SaveManager::key(), SaveManager::kDefaultKey);
    EXPECT_EQ(log->Count(c.errorLine), 1);
  }
  // Digits given as text do count as a whole number, unlike "12x".
  engine::Settings::Set("saveKey", "77");
  EXPECT_EQ(SaveManager::key(), 77);
}

TEST_F(SaveFileTest, RecordOperations) {
  PlayerOnlineData p;
  p.Nickname = "   ";
  EXPECT_TRUE(p.IsNicknameEmpty());
  p.Nickname = "a";
  EXPECT_FALSE(p.IsNicknameEmpty());
  Data d = Data::FirstStart();
  d.agentMissionData->assign(3, AgentMissionData{});
  for (auto& m : *d.agentMissionData) m.passed = true;
  // With no mission left unpassed the answer falls back to index 0.
  EXPECT_EQ(d.LastAvailableAgentMission(), 0);  // all passed
  AgentData catalogue;
  catalogue.Damage = 10;
  // The copy must stand alone: buying or changing it may not reach the catalogue entry.
  AgentData copy = catalogue.Copy();
  copy.Damage = 99;
  copy.isBuy = true;
  EXPECT_EQ(catalogue.Damage, 10);
  EXPECT_FALSE(catalogue.isBuy);
}
