/*
 * Drives the reward button, analytics start, rating panel and feedback links as a player would,
 * then checks what they leave behind: the saved profile, the log, the opened addresses and the
 * analytics file. SDK answers arrive on later frames, so a check placed before the world is
 * stepped pins what must happen at once, and one placed after it pins the outcome of the answer.
 * Both fixtures build on one spawned profile, whose cash and rated flag are compared live and as
 * saved. Settings, hooks and the opened addresses are process-wide, so cases set or clear them
 * before acting.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "ads/AdsHooks.h"
#include "ads/AnalyticButton.h"
#include "ads/AnalyticsInit.h"
#include "ads/FeedbackHelper.h"
#include "ads/RateUsPanel.h"
#include "ads/RewardButton.h"
#include "core/SaveManager.h"
#include "engine/Application.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "sdk/Review.h"
#include "tests/ads/AdsFixture.h"

namespace {

class RewardAndRatingTest : public AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    profile = SpawnProfile();
    ASSERT_NE(profile, nullptr);
    engine::Application::ClearOpenedUrls();
  }
  void TearDown() override {
    // The hook may still hold a lambda that captured a test's local by reference; dropping it
    // keeps later code from calling into a finished test.
    AdsHooks::UpdateAgentBank = nullptr;
    engine::Application::ClearOpenedUrls();
    AdsFixture::TearDown();
  }
  // Reads the balance back through the save data instead of the live profile, so a reward that was
  // added but not saved fails the check.
  int SavedCash() {
    SaveManager::Flush();
    return SaveManager::LoadData().playerData.cash;
  }
  bool SavedIsRated() {
    SaveManager::Flush();
    return SaveManager::LoadData().playerData.isRated;
  }

  Player* profile = nullptr;
};

// Follows one balance through three payouts, so each step relies on the one before: cash, then
// cash + 200, then cash + 400, then the clamp.
TEST_F(RewardAndRatingTest, TheRewardButtonPays200CoinsSavedAtOnceOnEitherNetwork) {
  int bankRefreshes = 0;
  AdsHooks::UpdateAgentBank = [&] { ++bankRefreshes; };
  auto* button = Spawn(R"([{"name": "Reward", "components": [{"type": "RewardButton"}]}])")[0]
                     ->GetComponent<RewardButton>();
  int cash = profile->data.playerData.cash;

  // Primary network: paid when the rewarded ad closes.
  StartPrimary();
  button->ShowRewardAd();
  // No frame has run since the click, so the balance must still be the old one: opening the ad
  // pays nothing.
  EXPECT_EQ(profile->data.playerData.cash, cash);
  ASSERT_TRUE(WaitForAdToClose());
  EXPECT_EQ(profile->data.playerData.cash, cash + 200);
  EXPECT_EQ(SavedCash(), cash + 200);
  EXPECT_EQ(bankRefreshes, 1);

  // Secondary network with no rewarded ad loaded: paid at once, also with no Agent menu.
  AdsHooks::UpdateAgentBank = nullptr;
  IPInfo::CanShowPrimary = false;
  button->ShowRewardAd();
  EXPECT_EQ(profile->data.playerData.cash, cash + 400);
  EXPECT_EQ(SavedCash(), cash + 400);

  // Near the top of the int range the balance stops at its largest value.
  profile->data.playerData.cash = 2147483600;
  // 2147483600 + 200 would be 2147483800, which is 153 past the int maximum of 2147483647; a plain
  // int addition would overflow here.
  button->ShowRewardAd();
  EXPECT_EQ(profile->data.playerData.cash, std::numeric_limits<int>::max());
  EXPECT_EQ(SavedCash(), std::numeric_limits<int>::max());
}

TEST_F(RewardAndRatingTest, AnalyticsStartAndButtonEvents) {
  struct Case {
    const char* status;
    bool crashReporting;
  };
  for (Case c : {Case{"UnavailableMissing", false}, Case{"Available", true}}) {
    SCOPED_TRACE(c.status);
    // Clears the default app and the crash-reporting flag, so neither case can pass on what the
    // other left.
    sdk::analytics::App::Reset();
    engine::Settings::Set("analytics.dependencyStatus", c.status);
    AnalyticsInit::Init();
    // The dependency continuation runs on a worker thread; reading the flags before it is joined
    // would be a race.
    sdk::analytics::App::WaitForWorkers();
    EXPECT_EQ(sdk::analytics::Crashlytics::reportUncaughtExceptionsAsFatal(), c.crashReporting);
    EXPECT_EQ(sdk::analytics::App::defaultInstanceCreated(), c.crashReporting);
  }
  EXPECT_TRUE(log->Contains("Could not resolve all analytics dependencies: UnavailableMissing", engine::LogLevel::Error));

  auto objects = Spawn(R"([{"name": "Shop", "components": [{"type": "Button"},
      {"type": "AnalyticButton", "ClickButton": "Shop", "AnalyticName": "Open shop pressed"}]}])");
  auto* click = objects[0]->GetComponent<engine::Button>();
  click->Click();
  click->Click();
  // The file holds one JSON line per event, so two clicks must give exactly two lines, both with
  // the name set on the component.
  std::ifstream in(dataDir / "analytics.jsonl");
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) EXPECT_EQ(nlohmann::json::parse(line)["event"], "Open shop pressed");
  EXPECT_EQ(lines, 2);
}

class RateUsPanelTest : public RewardAndRatingTest {
 protected:
  void SetUp() override {
    RewardAndRatingTest::SetUp();
    Spawn(R"([{"template": "UI/RateUsPanel", "name": "RateUsPanel"}])");
    // Lets the panel's own start run first; it can change the panel's visibility, so ShowPanel has
    // to come after it.
    world->StepFrames(1);
    rate = world->FindObjectOfType<RateUsPanel>();
    ASSERT_NE(rate, nullptr);
    ASSERT_TRUE(rate->panel);
    rate->ShowPanel();
  }
  bool PanelShown() const { return rate->panel->activeInHierarchy(); }
  // Takes a path below the panel's Window, such as Stars/Star4. Gives null when the object is
  // missing or has no Button.
  engine::Button* Button(const std::string& path) const {
    engine::GameObject* o = world->Find("RateUsPanel/Panel/Window/" + path);
    return o ? o->GetComponent<engine::Button>() : nullptr;
  }
  // A star counts as lit when its image carries its active sprite; the result follows the order of
  // starButtons.
  std::vector<bool> ActiveStars() const {
    std::vector<bool> out;
    for (auto& s : rate->starButtons) out.push_back(s.starImage->sprite == s.activeSprite);
    return out;
  }

  RateUsPanel* rate = nullptr;
};

// Two stars count as low here and five as high in the next test; the ratings between them are not
// pinned.
TEST_F(RateUsPanelTest, LowRatingsHideWithoutTheFlagAndNoStarsOnlyLogs) {
  ASSERT_TRUE(PanelShown());
  Button("RateNowButton")->Click();
  EXPECT_TRUE(log->Contains("Выберите количество звезд перед оценкой!"));
  EXPECT_TRUE(PanelShown());

  Button("Stars/Star4")->Click();
  // The later, lower choice replaces the first: stars 3 and 4 go dark again, leaving only the
  // first two lit.
  Button("Stars/Star2")->Click();
  EXPECT_EQ(ActiveStars(), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_TRUE(log->Contains("Выбрано звезд: 2"));
  Button("RateNowButton")->Click();
  EXPECT_TRUE(log->Contains("Оценка слишком низкая, не открываем магазин."));
  EXPECT_FALSE(PanelShown());
  EXPECT_FALSE(profile->data.playerData.isRated);
  rate->ShowPanel();  // the next menu start
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(sdk::review::ReviewManager::requests(), 0);
}

TEST_F(RateUsPanelTest, HighRatingsSaveTheFlagAndReviewFailuresOpenTheStorePage) {
  struct Case {
    const char* name;
    const char* requestError;
    const char* launchError;
    const char* errorLine;  // empty: the review ran
  };
  for (Case c : {Case{"review shown", "", "", ""},
                 Case{"request fails", "ErrorRequestingFlow", "", "Ошибка запроса обзора: ErrorRequestingFlow"},
                 Case{"launch fails", "", "StoreNotFound", "Ошибка запуска обзора: StoreNotFound"}}) {
    SCOPED_TRACE(c.name);
    // The cases share one world, so the log, the addresses, the flag and the panel are put back by
    // hand; otherwise an earlier case's error line or store page could satisfy a later check.
    log->Clear();
    engine::Application::ClearOpenedUrls();
    profile->data.playerData.isRated = false;
    rate->panel->SetActive(true);
    engine::Settings::Set("review.requestError", c.requestError);
    engine::Settings::Set("review.launchError", c.launchError);
    Button("Stars/Star5")->Click();
    Button("RateNowButton")->Click();
    // Saved before the review flow has finished, the panel hidden, the review going on.
    EXPECT_TRUE(profile->data.playerData.isRated);
    EXPECT_TRUE(SavedIsRated());
    EXPECT_FALSE(PanelShown());
    // Request and launch each answer after about a frame with the fixture's delay of 1, so ten
    // frames cover both steps and the fallback.
    world->StepFrames(10);
    if (*c.errorLine) {
      EXPECT_TRUE(log->Contains(c.errorLine, engine::LogLevel::Error));
      // Compares the whole list, so the store page must open exactly once per failure.
      EXPECT_EQ(engine::Application::OpenedUrls(), std::vector<std::string>{rate->androidAppURL});
    } else {
      EXPECT_TRUE(log->Contains("[review] in-app review shown"));
      EXPECT_TRUE(engine::Application::OpenedUrls().empty());
    }
    // The review information must be dropped on every path, including a failed launch, where the
    // request had already delivered it.
    EXPECT_FALSE(rate->_playReviewInfo.has_value());
  }
}

TEST_F(RateUsPanelTest, TheCloseButtonMeansNeverAgain) {
  Button("CloseButton")->Click();
  EXPECT_FALSE(PanelShown());
  EXPECT_TRUE(SavedIsRated());
  rate->ShowPanel();
  EXPECT_FALSE(PanelShown());
  // A later start with the flag set hides the panel, even one shown by its scene.
  Spawn(R"([{"template": "UI/RateUsPanel", "name": "Second"}])");
  RateUsPanel* second = nullptr;
  // Two panels now exist, so a plain lookup by type could return the first; the new one is picked
  // by exclusion.
  for (auto* p : world->FindObjectsOfType<RateUsPanel>()) {
    if (p != rate) second = p;
  }
  ASSERT_NE(second, nullptr);
  second->panel->SetActive(true);
  world->StepFrames(1);
  EXPECT_FALSE(second->panel->activeInHierarchy());
}

TEST_F(RewardAndRatingTest, FeedbackLinks) {
  engine::Settings::Set("app.id", "com.example.game");
  auto objects = Spawn(R"([{"name": "Feedback", "components": [{"type": "FeedbackHelper",
      "mailReceiver": "team@example.invalid", "mailSubject": "Brimvale Feedback. From me"}]}])");
  auto* feedback = objects[0]->GetComponent<FeedbackHelper>();
  feedback->TryWriteFeedback();
  feedback->TryRateUs();
  feedback->TryContactWithMail();
  // The list keeps the order of the calls: the first two both lead to the store page built from
  // app.id, and the mail subject has its spaces written as %20.
  EXPECT_EQ(engine::Application::OpenedUrls(),
            (std::vector<std::string>{"market://details?id=com.example.game", "market://details?id=com.example.game",
                                      "mailto:team@example.invalid?subject=Brimvale%20Feedback.%20From%20me"}));
  // The receiver from the settings when the scene sets none.
  engine::Settings::Set("feedback.mailReceiver", "fallback@example.invalid");
  auto* plain = Spawn(R"([{"name": "Plain", "components": [{"type": "FeedbackHelper"}]}])")[0]
                    ->GetComponent<FeedbackHelper>();
  EXPECT_EQ(plain->mailReceiver, "fallback@example.invalid");
  EXPECT_EQ(FeedbackHelper::MailLink("a@b", "x&y z"), "mailto:a@b?subject=x&y%20z");
}

}  // namespace
