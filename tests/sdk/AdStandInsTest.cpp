#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Settings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputSimulator.h"
#include "sdk/AdScreen.h"
#include "sdk/PrimaryAds.h"
#include "sdk/SdkScheduler.h"
#include "sdk/SecondaryAds.h"
#include "tests/support/TestWorld.h"

using namespace sdk;

namespace {

class AdStandInTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    UseGameAssets();
    engine::Settings::Reset();
    engine::Settings::Set("ads.primary.loadDelayFrames", 3);
    engine::Settings::Set("ads.secondary.loadDelayFrames", 3);
    engine::Settings::Set("ads.overlay.rewardSeconds", 1);
    engine::Settings::Set("ads.overlay.autoCloseSeconds", 2);
    primary::MobileAds::Reset();
    primary::AppStateEventNotifier::Reset();
    // The first flag decides whether an overlay is put in the world, the second whether the ad
    // closes by itself; the tests start with no overlay and self-closing ads.
    AdScreen::SetPresentation(false, true);
  }
  void TearDown() override {
    engine::Settings::Reset();
    AdScreen::SetPresentation(false, true);
    primary::AppStateEventNotifier::Reset();
    TestWorld::TearDown();
  }

  // Turns the callback-style load into a blocking one by stepping up to 20 frames, well past the
  // 3-frame delay. A load that fails returns null. The caller's error is overwritten on success
  // too, with an empty value, so one variable can serve several loads.
  template <class Ad>
  std::shared_ptr<Ad> LoadPrimary(std::optional<primary::AdError>* error = nullptr) {
    std::shared_ptr<Ad> out;
    bool done = false;
    Ad::Load("unit", {}, [&](std::shared_ptr<Ad> ad, std::optional<primary::AdError> e) {
      out = ad;
      if (error) *error = e;
      done = true;
    });
    EXPECT_TRUE(world->StepUntil([&] { return done; }, 20));
    return out;
  }

  // Records every event of a primary ad by name, in the order they came.
  void Record(primary::FullScreenAd& ad) {
    ad.OnAdFullScreenContentOpened.AddListener([this] { events.push_back("opened"); });
    ad.OnAdImpressionRecorded.AddListener([this] { events.push_back("impression"); });
    ad.OnAdPaid.AddListener([this](primary::AdValue v) { events.push_back("paid " + v.currencyCode); });
    ad.OnAdClicked.AddListener([this] { events.push_back("clicked"); });
    ad.OnAdFullScreenContentClosed.AddListener([this] { events.push_back("closed"); });
    ad.OnAdFullScreenContentFailed.AddListener([this](primary::AdError e) { events.push_back("failed " + e.message); });
  }

  // One list for all recorded ads: entries don't say which ad they came from, so tests clear it
  // between phases and record only the ads they want to see.
  std::vector<std::string> events;
};

TEST_F(AdStandInTest, AnswersComeOnTheMainThreadAfterTheirFrames) {
  std::vector<long> ran;
  // A job asked to wait n frames runs in frame start + n + 1, so the longest one here, 3, lands on
  // start + 4 and five steps cover them all.
  for (int frames : {0, 1, 3}) RunAfterFrames(frames, [&, frames] { ran.push_back(world->frameCount()); });
  long start = world->frameCount();
  world->StepFrames(5);
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[0], start + 1);  // the start of the next frame
  EXPECT_EQ(ran[1], start + 2);
  EXPECT_EQ(ran[2], start + 4);
}

TEST_F(AdStandInTest, LoadsFillOrFailByFormatAndLatency) {
  // The fill rate is set per format: at 0 the rewarded ad is refused while the interstitial still
  // loads.
  engine::Settings::Set("ads.primary.rewarded.fillRate", 0);
  std::optional<primary::AdError> error;
  auto interstitial = LoadPrimary<primary::InterstitialAd>(&error);
  ASSERT_TRUE(interstitial);
  EXPECT_FALSE(error);
  EXPECT_TRUE(interstitial->CanShowAd());
  auto rewarded = LoadPrimary<primary::RewardedAd>(&error);
  EXPECT_FALSE(rewarded);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->ToString(), "Code: 3, Message: No fill.");

  // The latency is the format's own when it has one.
  engine::Settings::Set("ads.primary.appOpen.loadDelayFrames", 10);
  bool done = false;
  primary::AppOpenAd::Load("unit", {}, [&](auto, auto) { done = true; });
  // With a delay of 10 the answer is due in the 11th frame: 9 steps are too few, and 2 more make
  // 11.
  world->StepFrames(9);
  EXPECT_FALSE(done);
  world->StepFrames(2);
  EXPECT_TRUE(done);
}

TEST_F(AdStandInTest, AShownInterstitialOpensThenClosesByItselfHeadless) {
  auto ad = LoadPrimary<primary::InterstitialAd>();
  ASSERT_TRUE(ad);
  Record(*ad);
  world->SetTimeScale(0);  // a paused game still sees its ad close
  ad->Show();
  EXPECT_TRUE(AdScreen::showing());
  EXPECT_FALSE(ad->CanShowAd());
  EXPECT_EQ(world->Find("AdOverlay"), nullptr);  // headless: nothing covers the screen
  world->StepFrames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid USD"}));
  // The 2 s auto-close has to count unscaled time; with the time scale at 0, a scaled countdown
  // would never end and the 200 frames would run out.
  ASSERT_TRUE(world->StepUntil([&] { return !AdScreen::showing(); }, 200));
  world->StepFrames(1);
  EXPECT_EQ(events.back(), "closed");

  // Shown once: a second show fails; a destroyed ad fails too.
  events.clear();
  // The listeners added before are still attached, so the refusal reaches the list as an event.
  ad->Show();
  auto other = LoadPrimary<primary::InterstitialAd>();
  Record(*other);
  other->Destroy();
  other->Show();
  world->StepFrames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"failed The ad has already been shown.", "failed The ad has been destroyed."}));
}

TEST_F(AdStandInTest, ShowFailuresAndASecondAdOnScreenReportFailed) {
  engine::Settings::Set("ads.primary.interstitial.failToShow", true);
  auto failing = LoadPrimary<primary::InterstitialAd>();
  Record(*failing);
  failing->Show();
  world->StepFrames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"failed The ad could not be presented."}));
  EXPECT_FALSE(AdScreen::showing());

  events.clear();
  auto a = LoadPrimary<primary::AppOpenAd>();
  auto b = LoadPrimary<primary::AppOpenAd>();
  Record(*b);
  // This ad is not recorded, so its own opening events stay out of the list and only the refusal
  // of the second ad is seen.
  a->Show();
  b->Show();
  world->StepFrames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"failed Another full-screen ad is on screen."}));
  EXPECT_TRUE(b->CanShowAd());  // it was never on screen
}

TEST_F(AdStandInTest, ARewardedAdGrantsAfterItsCountdownAndNotWhenClosedEarly) {
  for (bool early : {false, true}) {
    SCOPED_TRACE(early ? "closed early" : "watched");
    // Without this, the "closed" left by the first pass would end the second pass's wait at once.
    events.clear();
    auto ad = LoadPrimary<primary::RewardedAd>();
    Record(*ad);
    ad->Show([this](const primary::Reward& r) { events.push_back("earned " + r.type); });
    // The reward takes 1 s: 70 frames go past it but stop short of the 2 s auto-close, and 10
    // frames end well before it.
    world->StepFrames(early ? 10 : 70);
    if (early) EXPECT_TRUE(AdScreen::Close());
    ASSERT_TRUE(world->StepUntil([&] { return !events.empty() && events.back() == "closed"; }, 200));
    bool earned = std::find(events.begin(), events.end(), "earned coins") != events.end();
    EXPECT_EQ(earned, !early);
    if (earned) EXPECT_EQ(events[events.size() - 2], "earned coins");  // before the close
  }
}

TEST_F(AdStandInTest, InTheWindowTheOverlayWaitsForItsCloseButtonUnlessTheRunIsScripted) {
  AdScreen::SetPresentation(true, false);
  auto ad = LoadPrimary<primary::InterstitialAd>();
  Record(*ad);
  ad->Show();
  world->StepFrames(400);  // far past the headless auto-close
  EXPECT_TRUE(AdScreen::showing());
  engine::GameObject* overlay = world->Find("AdOverlay");
  ASSERT_NE(overlay, nullptr);
  engine::GameObject* network = world->Find("AdOverlay/Panel/Card/Network");
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(network->GetComponent<engine::Text>()->text, "Primary network");

  // A tap on the panel counts as a click and leaves the ad open; only the close button ends it,
  // which is why "clicked" comes before "closed" below.
  ASSERT_TRUE(engine::InputSimulator::Get().Tap("AdOverlay/Panel"));
  world->StepFrames(3);
  ASSERT_TRUE(engine::InputSimulator::Get().Tap("AdOverlay/CloseButton"));
  world->StepFrames(3);
  EXPECT_FALSE(AdScreen::showing());
  EXPECT_EQ(world->Find("AdOverlay"), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid USD", "clicked", "closed"}));

  // A scripted run in the window: the overlay shows and closes by itself.
  AdScreen::SetPresentation(true, true);
  events.clear();
  auto next = LoadPrimary<primary::InterstitialAd>();
  Record(*next);
  next->Show();
  world->StepFrames(60);
  EXPECT_NE(world->Find("AdOverlay"), nullptr);
  // 60 + 65 makes 125 frames since the show; the check after the first 60 proves the overlay was
  // really up before it went.
  world->StepFrames(65);  // past the 2 s of the auto-close
  EXPECT_FALSE(AdScreen::showing());
  EXPECT_EQ(world->Find("AdOverlay"), nullptr);
  EXPECT_EQ(events.back(), "closed");
}

TEST_F(AdStandInTest, AppStatesFollowThePauseNotices) {
  std::vector<std::string> states;
  int token = primary::AppStateEventNotifier::Subscribe(
      [&](primary::AppState s) { states.push_back(primary::ToString(s)); });
  world->SetApplicationPaused(true);
  world->SetApplicationPaused(false);
  // The pause after this must add nothing, so the list stays at the two states from before.
  primary::AppStateEventNotifier::Unsubscribe(token);
  world->SetApplicationPaused(true);
  EXPECT_EQ(states, (std::vector<std::string>{"Background", "Foreground"}));
}

TEST_F(AdStandInTest, SecondaryLoadersDeliverAdsAndRewardsBeforeTheDismissal) {
  engine::Settings::Set("ads.secondary.interstitial.fillRate", 0);
  auto interstitials = std::make_shared<secondary::InterstitialAdLoader>();
  std::string failure;
  interstitials->OnAdFailedToLoad.AddListener([&](secondary::AdFailureEventArgs a) { failure = a.Message; });
  interstitials->LoadAd({"block-1"});

  auto rewardedLoader = std::make_shared<secondary::RewardedAdLoader>();
  std::shared_ptr<secondary::RewardedAd> rewarded;
  rewardedLoader->OnAdLoaded.AddListener([&](std::shared_ptr<secondary::RewardedAd> ad) { rewarded = ad; });
  rewardedLoader->LoadAd({"block-2"});
  // Waits for both answers, the refused interstitial and the filled rewarded ad, since the two
  // loads run side by side.
  ASSERT_TRUE(world->StepUntil([&] { return rewarded && !failure.empty(); }, 20));
  EXPECT_NE(failure.find("no ads available"), std::string::npos);

  rewarded->OnRewarded.AddListener([&](secondary::Reward) { events.push_back("rewarded"); });
  rewarded->OnAdDismissed.AddListener([&] { events.push_back("dismissed"); });
  rewarded->OnAdFailedToShow.AddListener([&](secondary::AdFailureEventArgs a) { events.push_back("failed"); });
  rewarded->Show();
  ASSERT_TRUE(world->StepUntil([&] { return !events.empty() && events.back() == "dismissed"; }, 300));
  // The second show is answered with a failure event, and neither the reward nor the dismissal is
  // repeated.
  rewarded->Show();  // shown once only
  world->StepFrames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"rewarded", "dismissed", "failed"}));

  // A loader that has gone hears nothing of its load.
  auto gone = std::make_shared<secondary::InterstitialAdLoader>();
  gone->LoadAd({"block-3"});
  // Drops the test's only reference while the load is still pending. The answer would be due in
  // the 4th frame, so five steps carry the world past it; there is nothing to compare, the steps
  // just have to run through.
  gone.reset();
  world->StepFrames(5);
}

}  // namespace
