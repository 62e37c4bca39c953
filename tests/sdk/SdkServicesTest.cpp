/*
 * Runs the consent, analytics, crash and review services against a fresh data folder and reads
 * back the files they write. Consent and review answer over stepped frames, while the dependency
 * check answers on a worker thread that has to be waited for. Settings pick the outcomes, failures
 * included, and are set before the call they affect. The services keep static state, which is
 * reset before a test; the consent answer is also kept on disk, so a reset in the middle of a test
 * can stand for a new launch.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Settings.h"
#include "sdk/Analytics.h"
#include "sdk/Consent.h"
#include "sdk/Review.h"
#include "tests/support/TestWorld.h"

using namespace sdk;

namespace {

class SdkServicesTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    engine::Settings::Reset();
    // The resets follow the base SetUp, which makes the empty data folder the services then work
    // in.
    consent::ConsentInformation::Reset();
    analytics::App::Reset();
    review::ReviewManager::Reset();
  }
  void TearDown() override {
    analytics::App::Reset();
    engine::Settings::Reset();
    TestWorld::TearDown();
  }

  // Reads a file of one JSON value per line. A missing file gives an empty list, while a line that
  // is not valid JSON throws and fails the test, so reading alone proves the lines well formed.
  std::vector<nlohmann::json> Lines(const std::string& file) const {
    std::vector<nlohmann::json> out;
    std::ifstream in(dataDir / file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }

  // Update, then the form step, as the game's consent flow runs them.
  std::optional<consent::FormError> UpdateAndForm() {
    std::optional<consent::FormError> result;
    bool done = false;
    consent::ConsentInformation::Update({}, [&](std::optional<consent::FormError> e) {
      // A failed update ends the flow and the form is not asked for, so an empty result means that
      // both steps went through.
      if (e) {
        result = e;
        done = true;
        return;
      }
      consent::ConsentForm::LoadAndShowConsentFormIfRequired([&](std::optional<consent::FormError> f) {
        result = f;
        done = true;
      });
    });
    EXPECT_TRUE(world->StepUntil([&] { return done; }, 50));
    return result;
  }
};

TEST_F(SdkServicesTest, ConsentIsAskedWhereRequiredAndKeptForTheNextLaunch) {
  engine::Settings::Set("consent.required", true);
  EXPECT_FALSE(consent::ConsentInformation::CanRequestAds());
  EXPECT_FALSE(UpdateAndForm());
  EXPECT_EQ(consent::ConsentForm::formsShown(), 1);
  EXPECT_TRUE(consent::ConsentInformation::CanRequestAds());

  // The next launch may request ads before its update ends, and sees no form.
  consent::ConsentInformation::Reset();
  // Reset drops the form count and the state in memory but leaves the file, so the permission now
  // comes from disk with no update run.
  EXPECT_TRUE(consent::ConsentInformation::CanRequestAds());
  EXPECT_FALSE(UpdateAndForm());
  EXPECT_EQ(consent::ConsentForm::formsShown(), 0);
}

TEST_F(SdkServicesTest, ConsentFailuresAndTheNotRequiredCase) {
  struct Case {
    const char* name;
    bool required;
    const char* updateError;
    const char* answer;
    bool fails;
    bool canRequest;
  };
  for (Case c : {Case{"not required", false, "", "accept", false, true},
                 Case{"declined is an answer", true, "", "decline", false, true},
                 Case{"update error", true, "offline", "accept", true, false},
                 Case{"form error", true, "", "error", true, false}}) {
    SCOPED_TRACE(c.name);
    // Both this and the Reset are needed between cases: the file would bring back the previous
    // case's answer, and Reset clears what is held in memory.
    std::filesystem::remove(dataDir / "consent.json");
    consent::ConsentInformation::Reset();
    engine::Settings::Set("consent.required", c.required);
    engine::Settings::Set("consent.updateError", c.updateError);
    engine::Settings::Set("consent.formAnswer", c.answer);
    EXPECT_EQ(UpdateAndForm().has_value(), c.fails);
    // Declining allows requests just as accepting does, because it is an answer; the two error
    // cases end without one, so requests stay off.
    EXPECT_EQ(consent::ConsentInformation::CanRequestAds(), c.canRequest);
  }
}

TEST_F(SdkServicesTest, AStoredAnswerThatIsUnreadableIsIgnored) {
  // Written after SetUp has reset consent, so the file has to be read on demand, at the first
  // question. A bad file then counts as no answer.
  std::ofstream(dataDir / "consent.json") << "{not json";
  EXPECT_FALSE(consent::ConsentInformation::CanRequestAds());
  EXPECT_TRUE(log->Contains("stored consent answer is unreadable", engine::LogLevel::Warning));
}

TEST_F(SdkServicesTest, EventsAreJsonLinesInTheDataFolderAndTheLog) {
  analytics::Analytics::LogEvent("Next level in offline mode");
  analytics::Analytics::LogEvent("START ONLINE MODE", {{"map", "hub"}, {"players", 3}});
  // The byte FF can't occur in UTF-8, so it is written as U+FFFD, the bytes EF BF BD, and the
  // event is kept. The quotes are escaped on disk and come back when the line is parsed.
  analytics::Analytics::LogEvent(std::string("bad \xff name \"quoted\""));
  auto lines = Lines("analytics.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "Next level in offline mode");
  EXPECT_TRUE(lines[0]["params"].empty());
  EXPECT_EQ(lines[1]["params"]["players"], 3);
  EXPECT_EQ(lines[2]["event"], "bad \xEF\xBF\xBD name \"quoted\"");  // replaced, still one valid line
  EXPECT_TRUE(log->Contains("Analytics event: Next level in offline mode", engine::LogLevel::Info));
  EXPECT_TRUE(log->Contains(R"(Analytics event: START ONLINE MODE {"map":"hub","players":3})"));
}

TEST_F(SdkServicesTest, TheDependencyCheckAnswersOnAWorkerThread) {
  for (const char* status : {"Available", "UnavailableMissing", "no such status"}) {
    SCOPED_TRACE(status);
    engine::Settings::Set("analytics.dependencyStatus", status);
    std::thread::id answeredOn;
    analytics::DependencyStatus got{};
    analytics::App::CheckAndFixDependenciesAsync([&](analytics::DependencyStatus s) {
      answeredOn = std::this_thread::get_id();
      got = s;
    });
    // Returns once the callback has run, so the two locals it writes can be read on this thread;
    // no frame is stepped for it.
    analytics::App::WaitForWorkers();
    EXPECT_NE(answeredOn, std::this_thread::get_id());
    // A status text that matches no known value falls back to UnavailableOther.
    std::string expected = std::string(status) == "no such status" ? "UnavailableOther" : status;
    EXPECT_EQ(analytics::ToString(got), expected);
  }
}

TEST_F(SdkServicesTest, AFatalRecordLandsInTheCrashFile) {
  analytics::App::CheckAndFixDependenciesAsync([](analytics::DependencyStatus) {
    analytics::Crashlytics::SetReportUncaughtExceptionsAsFatal(true);
  });
  // The flag is set on the worker, so it is read after this wait.
  analytics::App::WaitForWorkers();
  EXPECT_TRUE(analytics::Crashlytics::reportUncaughtExceptionsAsFatal());
  // The record is in the file by the time the call returns, which matters for a program about to
  // end.
  analytics::Crashlytics::RecordFatal("boom");
  auto lines = Lines("crashes.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["what"], "boom");
  EXPECT_TRUE(lines[0]["fatal"]);
}

TEST_F(SdkServicesTest, ReviewStepsCompleteLaterWithTheirErrorCodes) {
  engine::Settings::Set("review.delayFrames", 3);
  review::ReviewManager manager;
  auto request = manager.RequestReviewFlow();
  EXPECT_FALSE(request->IsDone());
  ASSERT_TRUE(world->StepUntil([&] { return request->IsDone(); }, 10));
  EXPECT_EQ(request->Error(), review::ReviewErrorCode::NoError);
  // The launch takes the information of the finished request, so the request has to be done first.
  auto launch = manager.LaunchReviewFlow(request->GetResult());
  ASSERT_TRUE(world->StepUntil([&] { return launch->IsDone(); }, 10));
  EXPECT_EQ(launch->Error(), review::ReviewErrorCode::NoError);
  EXPECT_EQ(review::ReviewManager::launches(), 1);

  engine::Settings::Set("review.requestError", "ErrorRequestingFlow");
  auto failed = manager.RequestReviewFlow();
  ASSERT_TRUE(world->StepUntil([&] { return failed->IsDone(); }, 10));
  EXPECT_STREQ(review::ToString(failed->Error()), "ErrorRequestingFlow");
  // A launch with the information of a failed request fails too.
  auto bad = manager.LaunchReviewFlow(failed->GetResult());
  ASSERT_TRUE(world->StepUntil([&] { return bad->IsDone(); }, 10));
  // The launch ends with its own code, not with the one the request failed with.
  EXPECT_EQ(bad->Error(), review::ReviewErrorCode::ErrorLaunchingFlow);
}

}  // namespace
