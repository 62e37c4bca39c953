/*
 * Checks the masking of listed words in chat text, the yes-or-no check against the same list, and
 * the toxicity check that asks an HTTP service. The fixture writes a word file, builds a service
 * over it and steps one frame so that the list is in place. The filter is also tested directly
 * with large and malformed lists. The toxicity tests run a local server whose reply they set, then
 * step frames until the service calls back.
 */
#include <gtest/gtest.h>

#include "core/CensorshipService.h"
#include "core/ChatWordFilter.h"
#include "core/Services.h"
#include "engine/Settings.h"
#include "tests/sdk/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

using engine::LogLevel;

namespace {

class CensorshipServiceTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    UseTestAssets();
  }
  void TearDown() override {
    // The service goes first, while the shared services and the world it was built in still exist.
    // The settings are static, so without their reset the toxicity host and key would carry over
    // into later tests.
    service.reset();
    Services::ResetAll();
    engine::Settings::Reset();
    TestWorld::TearDown();
  }
  // A service over a word file of the given bytes, once its list has arrived.
  CensorshipService& WithList(const std::string& file) {
    WriteAsset("chat/list.txt", file);
    return Read("chat/list.txt");
  }
  // The order matters: the wait lets the background read finish, and the step then hands the list
  // over to the service. The returned reference belongs to the fixture's current service and ends
  // with the next call to Read or WithList.
  CensorshipService& Read(const std::string& path) {
    service = std::make_shared<CensorshipService>(std::make_shared<HttpService>(), path);
    service->WaitForBackgroundRead();
    world->Step(1.f / 60);
    return *service;
  }
  std::shared_ptr<CensorshipService> service;
};

TEST_F(CensorshipServiceTest, MasksListedWordsAsWholeWordsInAnyCase) {
  struct Case {
    const char* list;
    const char* text;
    const char* expected;
  };
  // An entry matches where both its ends lie between a word character and a non-word one. So
  // "+bad+" matches between y and z, while "(" among blanks does not. Letters beyond ASCII, digits
  // and underscores count as word characters, and the mask has one star per character, not per
  // byte. Entries apply in turn to the text already masked: "day" first leaves "bad ***", which
  // "bad day" no longer fits, and "y+bad+z" becomes "y*****z", which the second entry then masks
  // whole.
  const Case cases[] = {
      {"bad\n", "Bad day", "*** day"},
      {"bad\n", "badge", "badge"},
      {"bad\n", "so bad.", "so ***."},
      {"bad\n", "BAD, bad;bAd!", "***, ***;***!"},
      {"bad\n", "abad bad_ bad1 1bad", "abad bad_ bad1 1bad"},
      {"bad\n", "\xC3\xBC" "bad bad\xE2\x80\x94ok", "\xC3\xBC" "bad ***\xE2\x80\x94ok"},  // übad stays, an em dash bounds
      {"\xC3\xA4rger\n", "So ein \xC3\x84RGER!", "So ein *****!"},                      // ärger / ÄRGER: 5 letters
      {"\xD0\xB4\xD1\x83\xD1\x80\xD0\xB0\xD0\xBA\n", "\xD0\xA2\xD1\x8B \xD0\x94\xD0\xA3\xD0\xA0\xD0\x90\xD0\x9A.",
       "\xD0\xA2\xD1\x8B *****."},                                                       // a Cyrillic word
      {"shut up\nbad\n", "Shut   up, SHUT UP bad", "Shut   up, ******* ***"},
      {"a.b\nx+1\n", "a.b axb x+1 xx1", "*** axb *** xx1"},                             // taken literally
      {"(\n[\n\\E\nq\\Eq\n*\nbad\n", "( [ q\\Eq bad", "( [ **** ***"},               // odd patterns compile
      {"day\nbad day\n", "bad day", "bad ***"},                                         // in the order of the file
      {"bad day\nday\n", "bad day", "*******"},
      {"bad\nBad\nbad\n", "bad", "***"},                                                // repeats count once
      {"+bad+\ny*****z\n", "y+bad+z", "*******"},                                       // a mask completes a word
      {"bad\n", "bad \xFF\xFE bad", "*** \xFF\xFE ***"},                               // broken text is safe
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WithList(c.list).CensorTextWithFile(c.text), c.expected);
  }
  EXPECT_FALSE(log->Contains("", LogLevel::Error));
}

TEST_F(CensorshipServiceTest, LineEndingsByteOrderMarkAndEmptyLines) {
  struct Case {
    const char* name;
    std::string file;
  };
  for (const Case& c : {Case{"lf", "bad\nugly\n"}, Case{"crlf", "bad\r\nugly\r\n"}, Case{"cr", "bad\rugly"},
                        Case{"bom", "\xEF\xBB\xBF" "bad\nugly"}, Case{"empty lines", "\n\nbad\n\n\nugly\n\n"}}) {
    SCOPED_TRACE(c.name);
    CensorshipService& s = WithList(c.file);
    EXPECT_EQ(s.CensorTextWithFile("bad and ugly, a b"), "*** and ****, a b");
    EXPECT_TRUE(s.BlackList().count("bad"));
    // A carriage return left on the entry would become part of the word, and "bad" in a chat line
    // would no longer match it.
    EXPECT_FALSE(s.BlackList().count("bad\r"));
  }
  EXPECT_EQ(WithList("").CensorTextWithFile("bad day"), "bad day");
  EXPECT_EQ(WithList("\n\n").CensorTextWithFile("bad day"), "bad day");
  // Lines are kept as read: a blank after the word is part of it.
  EXPECT_EQ(WithList("bad \n").CensorTextWithFile("bad"), "bad");
  // Uses the service built on the line above, whose entry is "bad" plus a blank: those four
  // characters become four stars and "day" follows directly.
  EXPECT_EQ(service->CensorTextWithFile("bad day"), "****day");
}

TEST_F(CensorshipServiceTest, TextPassesUnmaskedUntilTheListArrives) {
  WriteAsset("chat/list.txt", "bad\n");
  // Built by hand because Read would step the frame and so skip the interval under test.
  service = std::make_shared<CensorshipService>(std::make_shared<HttpService>(), "chat/list.txt");
  service->WaitForBackgroundRead();
  EXPECT_EQ(service->CensorTextWithFile("bad"), "bad");  // read, but not handed over before the frame
  EXPECT_TRUE(service->BlackList().empty());
  world->Step(1.f / 60);
  EXPECT_EQ(service->CensorTextWithFile("bad"), "***");
}

TEST_F(CensorshipServiceTest, UnsafeOrMissingListsLeaveTheFilterEmpty) {
  // The file exists and lists "bad", so following "chat/../secret.txt" would mask the word.
  // Unmasked text together with the logged message shows that the path was refused, not merely
  // missing.
  WriteAsset("secret.txt", "bad\n");
  for (const char* path : {"../secret.txt", "chat/../secret.txt", "/etc/hostname"}) {
    SCOPED_TRACE(path);
    log->Clear();
    EXPECT_EQ(Read(path).CensorTextWithFile("bad"), "bad");
    EXPECT_TRUE(log->Contains(std::string("Refused word list path '") + path + "'", LogLevel::Error));
  }
  log->Clear();
  EXPECT_EQ(Read("chat/none.txt").CensorTextWithFile("bad"), "bad");
  EXPECT_TRUE(log->Contains("Could not find file", LogLevel::Error));
  log->Clear();
  Read("");
  EXPECT_TRUE(log->Entries().empty());
}

TEST_F(CensorshipServiceTest, CheckLowerCasesSplitsAndComparesExactly) {
  CensorshipService& s = WithList("bad\nBad\n\xC3\xA4rger\nshut up\n");
  struct Case {
    const char* text;
    bool clean;
  };
  for (Case c : {Case{"so BAD, day", false}, Case{"badge day", true}, Case{"x.bad.y", false},
                 Case{"\xC3\x84RGER", false}, Case{"shut up", true}, Case{"", true}, Case{" , . ", true}}) {
    // The result is true when no listed word is found. The text is lower-cased and split at blanks
    // and punctuation, then each piece is compared whole: "x.bad.y" yields "bad", but "shut up"
    // falls into two pieces that are not listed, so an entry containing a blank is not found here
    // although masking finds it.
    EXPECT_EQ(s.CeckCensorTextWithFile(c.text), c.clean) << c.text;
  }
}

TEST(ChatWordFilter, LargeListsAreSplitAcrossScannersAndMissNothing) {
  std::vector<std::string> words;
  for (int i = 0; i < 5000; ++i) words.push_back("w" + std::to_string(i) + "x" + std::to_string(i * 7919 % 10007));
  words.push_back(std::string(250, 'z'));  // too long for the shared scan
  std::vector<std::string> problems;
  auto filter = ChatWordFilter::Build(words, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(filter->wordCount(), 5001u);
  for (int i : {0, 1234, 2500, 4321, 4999}) {
    const std::string& w = words[static_cast<size_t>(i)];
    EXPECT_EQ(filter->Censor("a " + w + " b"), "a " + std::string(w.size(), '*') + " b") << w;
  }
  EXPECT_EQ(filter->Censor(std::string(250, 'Z') + "!"), std::string(250, '*') + "!");
  // "w12x" is merely the start of a listed word and stays. "w1x7919" is the word for i = 1 (1 *
  // 7919 % 10007 = 7919), so its seven characters are masked.
  EXPECT_EQ(filter->Censor("w12x w1x7919"), "w12x *******");
}

TEST(ChatWordFilter, WordsThatAreNotUtf8AreReported) {
  std::vector<std::string> problems;
  auto filter = ChatWordFilter::Build({"ok", "bad\xFF", "fine"}, &problems);
  ASSERT_EQ(problems.size(), 1u);
  // The position in the message counts from 1. The unreadable entry is dropped and its neighbours
  // still mask.
  EXPECT_EQ(problems[0], "listed word 2 is not UTF-8 text");
  EXPECT_EQ(filter->Censor("ok fine"), "** ****");
}

// The toxicity check against a local comment-analysis stand-in.
class ToxicityTest : public CensorshipServiceTest {
 protected:
  void SetUp() override {
    CensorshipServiceTest::SetUp();
    // The handler runs on the server's thread, so the reply it sends and the request details it
    // records are guarded by m.
    server.server.Post("/v1alpha1/comments:analyze", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m);
      lastBody = req.body;
      lastKey = req.get_param_value("key");
      lastType = req.get_header_value("Content-Type");
      sawAuthorization = req.has_header("Authorization");
      res.status = status;
      res.set_content(reply, "application/json");
    });
    server.Start();
    // Host and key are set before Read builds the service, and the server must be started first
    // because its port goes into the host.
    engine::Settings::Set("toxicity.host", "http://127.0.0.1:" + std::to_string(server.port));
    engine::Settings::Set("toxicity.apiKey", "SEKRET-KEY");
    WriteAsset("chat/list.txt", "");
    Read("chat/list.txt");
  }
  void TearDown() override {
    // The handler uses this fixture's members, so the server is stopped before anything is torn
    // down. Being declared first, it would otherwise be destroyed last, after the strings and the
    // mutex it uses.
    server.Stop();
    CensorshipServiceTest::TearDown();
  }
  // Turns the callback into a return value by stepping frames until it has fired. The short sleeps
  // give the server's thread real time; 4000 rounds of at least 0.5 ms allow about two seconds or
  // more, after which the result stays empty and the caller's assertion fails.
  std::optional<bool> Check(const std::string& text) {
    std::optional<bool> out;
    service->IsTextCensoredAsync(text, [&](bool toxic) { out = toxic; });
    for (int i = 0; i < 4000 && !out; ++i) {
      world->Step(1.f / 60);
      if (!out) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return out;
  }

  testing_support::LocalHttpServer server;
  std::mutex m;
  int status = 200;
  std::string reply, lastBody, lastKey, lastType;
  bool sawAuthorization = false;
};

TEST_F(ToxicityTest, ScoresFromTheLimitUpAreToxicAndOtherRepliesAreNot) {
  struct Case {
    int status;
    std::string reply;
    bool toxic;
  };
  // The value is pasted in as raw JSON, so a row can send a number, a quoted string or a boolean.
  auto score = [](const std::string& v) {
    return R"({"attributeScores": {"TOXICITY": {"summaryScore": {"value": )" + v + R"(, "type": "PROBABILITY"}}}})";
  };
  // The limit of 0.7 is itself toxic. A number in quotes still counts, while other text or a
  // boolean does not. A failing status decides before the body does: 0.9 with status 500 is not
  // toxic.
  const Case cases[] = {
      {200, score("0.7"), true},
      {200, score("0.93"), true},
      {200, score("0.69"), false},
      {200, score("\"0.8\""), true},
      {200, score("\"high\""), false},
      {200, score("true"), false},
      {200, R"({"error": {"code": 400, "message": "bad key SEKRET-KEY"}})", false},
      {200, "not json", false},
      {200, "[1, 2]", false},
      {200, R"({"attributeScores": {}})", false},
      {500, score("0.9"), false},
      {404, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    {
      // The lock must be released before Check runs; otherwise the handler would block on it and
      // no reply would come.
      std::lock_guard lock(m);
      status = c.status;
      reply = c.reply;
    }
    auto toxic = Check("you are mean");
    ASSERT_TRUE(toxic);
    EXPECT_EQ(*toxic, c.toxic);
  }
  // The word in brackets is the reverse of the callback's value: 0.7 is toxic and logs False, 0.69
  // is not and logs True.
  EXPECT_TRUE(log->Contains("Toxic Score for 'you are mean' is 0.7!  -  (False)", LogLevel::Info));
  EXPECT_TRUE(log->Contains("Toxic Score for 'you are mean' is 0.69!  -  (True)", LogLevel::Info));
  EXPECT_TRUE(log->Contains(">>> ", LogLevel::Info));
  // The error reply repeats the key in its message, and the log must show stars in its place.
  EXPECT_TRUE(log->Contains("bad key ***", LogLevel::Info));
  EXPECT_FALSE(log->Contains("SEKRET"));

  std::lock_guard lock(m);
  EXPECT_EQ(lastBody, R"({"comment":{"text":"you are mean"},"requestedAttributes":{"TOXICITY":{}},"doNotStore":true})");
  EXPECT_EQ(lastKey, "SEKRET-KEY");
  EXPECT_EQ(lastType, "application/json; charset=utf-8");
  EXPECT_FALSE(sawAuthorization);
}

TEST_F(ToxicityTest, TheAddressIsSecureExceptToThisMachine) {
  // A host without a scheme gets https, a closing slash is dropped, and http is turned into https
  // unless the host is this machine. The whole host name decides, so one that merely begins with
  // "localhost" is still switched to https. The blank in the key is escaped as %20.
  for (auto [host, uri] : {std::pair{"analyzer.example", "https://analyzer.example"},
                           {"https://analyzer.example/", "https://analyzer.example"},
                           {"http://analyzer.example", "https://analyzer.example"},
                           {"http://localhost:81", "http://localhost:81"},
                           {"http://localhost.evil.example", "https://localhost.evil.example"}}) {
    engine::Settings::Set("toxicity.host", host);
    engine::Settings::Set("toxicity.apiKey", "k y");
    CensorshipService s(nullptr, "");
    EXPECT_EQ(s.targetUri(), std::string(uri) + "/v1alpha1/comments:analyze?key=k%20y");
  }
}

TEST_F(ToxicityTest, ATransportFailureFailsTheCheck) {
  // Nothing is expected to listen on port 1, so the connection itself fails. That must reach the
  // error callback and leave the result callback uncalled, unlike a bad status, which counts as
  // not toxic.
  engine::Settings::Set("toxicity.host", "http://127.0.0.1:1");
  CensorshipService s(std::make_shared<HttpService>(), "");
  std::optional<std::string> error;
  s.IsTextCensoredAsync("hi", [&](bool) { ADD_FAILURE() << "no result after a failure"; },
                        [&](const std::string& e) { error = e; });
  for (int i = 0; i < 4000 && !error; ++i) {
    world->Step(1.f / 60);
    if (!error) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_TRUE(error);
  EXPECT_FALSE(log->Contains("SEKRET"));
  // The logged address stops before the query, which is where the key is carried.
  EXPECT_TRUE(log->Contains("HTTP POST http://127.0.0.1:1/v1alpha1/comments:analyze failed", LogLevel::Error));
}

}  // namespace
