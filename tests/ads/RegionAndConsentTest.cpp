#include <gtest/gtest.h>

#include <fstream>

#include "ads/ConsentManager.h"
#include "sdk/Consent.h"
#include "tests/ads/AdsFixture.h"
#include "tests/sdk/LocalHttpServer.h"

namespace {

// The server's handler reads status and body on each request, so a case changes the answer by
// setting the two members before it calls IPInfo::Init.
class RegionAndConsentTest : public AdsFixture {
 protected:
  // The base SetUp comes first because it clears the lookup host, which would undo the setting
  // made here. The port is read after the server has started.
  void SetUp() override {
    AdsFixture::SetUp();
    server.server.Get("/json", [this](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
    server.Start();
    engine::Settings::Set("regionLookup.host", "http://127.0.0.1:" + std::to_string(server.port));
  }
  // The handler captures this, so the server stops before the rest of the fixture is taken down.
  void TearDown() override {
    server.Stop();
    AdsFixture::TearDown();
  }
  // Steps frames until the summary line is in: a real socket is involved, so
  // each frame is followed by a tiny real wait; the loop is bounded.
  bool WaitForLookup() {
    // 4000 rounds of at least 0.5 ms give the lookup two seconds or more of real time, after which
    // the caller's assertion fails instead of hanging.
    for (int i = 0; i < 4000; ++i) {
      if (log->Contains("IPInfo: country code")) return true;
      world->Step(1.f / 60);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }

  testing_support::LocalHttpServer server;
  int status = 200;
  std::string body;
};

TEST_F(RegionAndConsentTest, TheCountryCodePicksTheNetwork) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool primary;
    // An unset code differs from "US": an answer without a country leaves it unset, while a failed
    // lookup falls back to "US".
    std::optional<std::string> code;
    const char* warning;  // empty: none
  };
  std::optional<std::string> none;
  // Just the exact code "RU" picks the secondary network; "ru" does not. The 500 case carries "RU"
  // in its body and still ends as "US", so the body of a failed answer is not used. A missing or
  // null code passes without a warning, but a number or a top-level array counts as an exception.
  for (const Case& c : {Case{"RU", 200, R"({"ip": "1.2.3.4", "country_code": "RU"})", false, "RU", ""},
                        Case{"lower case", 200, R"({"country_code": "ru"})", true, "ru", ""},
                        Case{"other country", 200, R"({"country_code": "DE", "city": "x"})", true, "DE", ""},
                        Case{"no member", 200, R"({"ip": "1.2.3.4"})", true, none, ""},
                        Case{"null member", 200, R"({"country_code": null})", true, none, ""},
                        Case{"404", 404, "{}", true, "US", "IPInfo lookup failed: HTTP 404"},
                        Case{"500", 500, R"({"country_code": "RU"})", true, "US", "IPInfo lookup failed: HTTP 500"},
                        Case{"not JSON", 200, "<html>", true, "US", "IPInfo exception: "},
                        Case{"empty", 200, "", true, "US", "IPInfo exception: "},
                        Case{"array", 200, R"(["RU"])", true, "US", "IPInfo exception: "},
                        Case{"number code", 200, R"({"country_code": 7})", true, "US", "IPInfo exception: "}}) {
    SCOPED_TRACE(c.name);
    // Puts the choice and the network starts back, since the previous case may have picked the
    // secondary network.
    GameStartHooks::NewLaunch();
    log->Clear();
    status = c.status;
    body = c.body;
    IPInfo::Init();
    EXPECT_TRUE(IPInfo::CanShowPrimary);  // the default until the lookup ends
    ASSERT_TRUE(WaitForLookup());
    EXPECT_EQ(IPInfo::CanShowPrimary, c.primary);
    EXPECT_EQ(IPInfo::CountryCode, c.code);
    if (*c.warning) {
      EXPECT_TRUE(log->Contains(c.warning, engine::LogLevel::Warning));
    } else {
      // The summary line itself contains "IPInfo", so one match means that no warning was logged
      // beside it.
      EXPECT_EQ(log->Count("IPInfo"), 1);  // the summary only
    }
    EXPECT_TRUE(log->Contains(std::string("CanShowPrimary ") + (c.primary ? "True" : "False")));
    // The second consent pass starts the secondary network exactly when it was chosen.
    world->StepFrames(3);
    // One pass from Init and one from the end of the lookup.
    EXPECT_EQ(log->Count("Consent init start"), 2);
    EXPECT_EQ(SecondaryAdsManager::isInitialized, !c.primary);
  }
}

TEST_F(RegionAndConsentTest, NoConnectionKeepsThePrimaryNetwork) {
  // Points at a local port where no server of this test listens, so the request fails before any
  // HTTP status exists.
  engine::Settings::Set("regionLookup.host", "http://127.0.0.1:1");
  IPInfo::Init();
  ASSERT_TRUE(WaitForLookup());
  EXPECT_TRUE(log->Contains("IPInfo lookup failed: ", engine::LogLevel::Warning));
  EXPECT_EQ(IPInfo::CountryCode, std::optional<std::string>("US"));
  EXPECT_TRUE(IPInfo::CanShowPrimary);
  // Extra frames would expose a second summary or a third consent pass, and they give the primary
  // network time to start.
  world->StepFrames(10);
  EXPECT_EQ(log->Count("IPInfo: country code"), 1);
  EXPECT_EQ(log->Count("Consent init start"), 2);
  EXPECT_EQ(sdk::consent::ConsentInformation::updateCalls(), 2);  // both passes took the primary flow
  EXPECT_TRUE(AdsManager::isInitialized);
}

// A bare host gains https, a trailing slash does not double up, and plain http is raised to https
// unless the host is the loopback address, whose port is kept. The tests' own server depends on
// that exception.
TEST_F(RegionAndConsentTest, TheLookupAddressIsHttpsExceptOnThisMachine) {
  EXPECT_EQ(IPInfo::LookupUrl("geo.example.invalid"), "https://geo.example.invalid/json");
  EXPECT_EQ(IPInfo::LookupUrl("https://geo.example.invalid/"), "https://geo.example.invalid/json");
  EXPECT_EQ(IPInfo::LookupUrl("http://geo.example.invalid"), "https://geo.example.invalid/json");
  EXPECT_EQ(IPInfo::LookupUrl("http://127.0.0.1:8080"), "http://127.0.0.1:8080/json");
  EXPECT_EQ(IPInfo::LookupUrl(""), "");
}

// The consent flow's order, with no lookup host (the lookup ends on the next frame).
class ConsentFlowTest : public AdsFixture {};

TEST_F(ConsentFlowTest, AStoredAnswerStartsThePrimaryNetworkOnTheFirstPass) {
  // Written before Init, because the first pass already looks at the stored answer.
  std::ofstream(dataDir / "consent.json") << R"({"status": "obtained"})";
  engine::Settings::Set("ads.primary.initDelayFrames", 5);
  IPInfo::Init();
  // No frame has been stepped, so the call came from inside IPInfo::Init; the counter counts the
  // call, not the SDK's answer five frames later.
  EXPECT_EQ(sdk::primary::MobileAds::initializeCalls(), 1);  // before the lookup has ended
  EXPECT_FALSE(log->Contains("IPInfo: country code"));
}

TEST_F(ConsentFlowTest, PassesAndStartsByConsentOutcome) {
  struct Case {
    const char* name;
    bool required;
    const char* updateError;
    const char* formAnswer;
    bool started;
    const char* errorLine;
  };
  // A failed update still starts the network although consent is required, while a failed form
  // holds it back.
  for (Case c : {Case{"not required", false, "", "accept", true, ""},
                 Case{"form accepted", true, "", "accept", true, ""},
                 Case{"update error still starts", true, "offline", "accept", true, "On consent info updated FormError 1: offline"},
                 Case{"form error starts nothing", true, "", "error", false, "FormError 2: "}}) {
    SCOPED_TRACE(c.name);
    GameStartHooks::NewLaunch();
    // A stored answer would start the network on the first pass, as in the test above, and break
    // the check for zero calls below.
    std::filesystem::remove(dataDir / "consent.json");
    log->Clear();
    engine::Settings::Set("consent.required", c.required);
    engine::Settings::Set("consent.updateError", c.updateError);
    engine::Settings::Set("consent.formAnswer", c.formAnswer);
    IPInfo::Init();
    EXPECT_EQ(log->Count("Consent init start"), 1);  // at once
    EXPECT_EQ(sdk::primary::MobileAds::initializeCalls(), 0);
    // Covers the lookup's end and the one frame delays of the consent update and the form.
    world->StepFrames(10);
    EXPECT_EQ(log->Count("Consent init start"), 2);  // again when the lookup ended
    // Comparing with exactly 1 also catches two passes starting the network twice.
    EXPECT_EQ(sdk::primary::MobileAds::initializeCalls() == 1, c.started);
    if (*c.errorLine) {
      EXPECT_TRUE(log->Contains(c.errorLine, engine::LogLevel::Error));
    }
  }
}

}  // namespace
