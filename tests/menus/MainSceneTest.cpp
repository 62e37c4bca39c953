// The game's own menu scene: its start-up objects come first, every link of
// the document resolves, one faction's menu shows, and the main buttons do
// what they say when a finger taps them.
#include <fstream>

#include "ads/AdsManager.h"
#include "ads/IPInfo.h"
#include "ads/StartHooks.h"
#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/ui/InputField.h"
#include "engine/ui/InputSimulator.h"
#include "menus/FractionManager.h"
#include "menus/VorlinMenuManager.h"
#include "netrelay/Network.h"
#include "sdk/AdScreen.h"
#include "ui_kit/NotificationView.h"
#include "tests/menus/MenuSceneWorld.h"

namespace {

// Loads the game's real "Main" scene and works it as a player would, with taps addressed by object
// path and typed keys. Settings that shape the start-up go in before LoadMenu, which also fetches
// the profile the tests read. After each action the tests step frames and look at object state,
// the profile, the save, the log, the analytics file or the opened links. The log is also searched
// for messages about broken links, since such a link may show nothing on screen.
class MainSceneTest : public MenuSceneWorld {
 protected:
  void SetUp() override {
    // Called on TestWorld by name, so no set-up of MenuSceneWorld's own runs; the assets, settings
    // and build scenes are chosen by the calls that follow.
    testing_support::TestWorld::SetUp();
    UseGameAssets();
    engine::Settings::Load(engine::Resources::AssetsRoot(), "");
    // Comes after the load, so it overrides the value of the settings file, and the online
    // services answer without a wait.
    engine::Settings::Set("onlineServices.delayFrames", 0);
    GameStartHooks::NewLaunch();
    // A fatal failure inside a helper only leaves that helper; the wrapper makes it end the set-up
    // as well.
    ASSERT_NO_FATAL_FAILURE(UseBuildScenes());
  }
  void TearDown() override {
    // The connection is closed while the world still exists, since the base class takes the world
    // down.
    netrelay::Network::Disconnect();
    MenuSceneWorld::TearDown();
  }
  void LoadMenu() {
    ASSERT_TRUE(world->LoadSceneImmediate("Main"));
    // The start-up needs some frames to settle. The profile is fetched afterwards because the
    // Player object is itself part of this scene.
    world->StepFrames(60);
    profile = Player::instance.get();
  }
  // Collects log entries that speak of unresolved references, components, events or templates.
  // Tests compare the result with an empty list, so a failure prints the offending messages; an
  // entry matching two of the phrases appears twice.
  std::vector<std::string> Problems() const {
    std::vector<std::string> out;
    for (auto& e : log->Entries()) {
      for (const char* bad : {"not found in", "Unknown component", "has no component", "Event call", "no method",
                              "is abstract", "unknown member", "Unknown field", "No object template"})
        if (e.text.find(bad) != std::string::npos) out.push_back(e.text);
    }
    return out;
  }
  // Returns whether the tap succeeded, which callers assert. The 40 frames give page slides and
  // popups time to finish before anything is checked.
  bool Tap(const std::string& path) {
    bool ok = engine::InputSimulator::Get().Tap(path);
    world->StepFrames(40);
    return ok;
  }
};

TEST_F(MainSceneTest, TheStartUpObjectsComeFirstAndEveryLinkResolves) {
  std::string text;
  // Reads the order from the scene file itself, because the loaded world wouldn't show in which
  // order the document lists its objects.
  ASSERT_TRUE(engine::Resources::ReadAssetFile("scenes/Main.json", text));
  auto objects = engine::Json::parse(text).at("objects");
  ASSERT_GE(objects.size(), 3u);
  EXPECT_EQ(objects[0].value("name", ""), "Player");
  EXPECT_EQ(objects[1].value("name", ""), "Database");
  EXPECT_EQ(objects[2].value("name", ""), "GameBootstrapper");

  LoadMenu();
  EXPECT_EQ(Problems(), std::vector<std::string>{});
  ASSERT_NE(MenuView::current.get(), nullptr);
  ASSERT_NE(AgentMenuManager::instance.get(), nullptr);
  ASSERT_NE(VorlinMenuManager::Instance.get(), nullptr) << "both managers wake, whatever the faction";
  EXPECT_NE(AgentMenuManager::instance->notmoneypanel.get(), nullptr);
  EXPECT_NE(AgentMenuManager::instance->Rateuspanel.get(), nullptr);
  EXPECT_NE(MenuView::current->notificationView.get(), nullptr);
  EXPECT_NE(MenuView::current->OnlineLauncer.get(), nullptr);
  EXPECT_EQ(AgentMenuManager::instance->Agents.size(), 3u);
  EXPECT_EQ(VorlinMenuManager::Instance->Vorlinsts.size(), 3u);
  // A path fails here if the object is renamed, moved or hidden. The other tests tap many of the
  // same paths, so this list tells a layout change apart from a broken button.
  for (const char* path :
       {"AgentLevelManager/Card/PlayButton", "MenuCanvas/Pages/MainPage/Nav/WORKSHOPButton",
        "MenuCanvas/Pages/MainPage/Nav/SEASONPASSButton", "MenuCanvas/Pages/MainPage/Nav/BOOSTERSButton",
        "MenuCanvas/Pages/MainPage/Nav/REWARDSButton", "MenuCanvas/Pages/MainPage/Online/OpenWorldButton",
        "MenuCanvas/Pages/MainPage/Online/RoomsButton", "MenuCanvas/Pages/MainPage/TopBar/Nickname",
        "MenuCanvas/Pages/MainPage/TopBar/SettingsButton", "MenuCanvas/Pages/MainPage/TopBar/FactionButton"})
    EXPECT_TRUE(Active(path)) << path;
}

TEST_F(MainSceneTest, OnlyTheCurrentFactionsMenuShows) {
  LoadMenu();
  // A fresh profile plays the Agents: their card, stage and shop show, with the granted starter.
  EXPECT_TRUE(Active("AgentLevelManager") && Active("ShowcaseStage/Agents") && Active("AgentWorkshop"));
  // Joined with "or" inside a false check, so every one of the three must be hidden, just as the
  // line above needs all three shown.
  EXPECT_FALSE(Active("VorlinLevelManager") || Active("ShowcaseStage/Vorlinsts") || Active("VorlinWorkshop"));
  EXPECT_TRUE(Active("ShowcaseStage/Agents/Scout"));
  EXPECT_EQ(TextAt("AgentLevelManager/Card/Level"), "0") << "the Agent level of a fresh campaign";
  EXPECT_EQ(TextAt("MenuCanvas/Pages/MainPage/TopBar/Nickname/Value"), profile->data.playerOnlineData.Nickname);

  // The profile holds the choice and Init applies it, so writing the value alone would leave the
  // Agent menu on screen.
  profile->data.currentFraction = 1;
  Get<FractionManager>("MenuSystems")->Init();
  world->StepFrames(5);
  EXPECT_TRUE(Active("VorlinLevelManager") && Active("ShowcaseStage/Vorlinsts") && Active("VorlinWorkshop"));
  EXPECT_FALSE(Active("AgentLevelManager") || Active("ShowcaseStage/Agents"));
  EXPECT_TRUE(Active("ShowcaseStage/Vorlinsts/Drone")) << "the Vorlin starter is granted and shown";
}

TEST_F(MainSceneTest, TappingTheMainButtonsOpensWhatTheySay) {
  LoadMenu();
  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/Nav/WORKSHOPButton"));
  // The page is judged by its position, not by being active: open, its left part sits at x 360,
  // and going back moves it to a negative x.
  EXPECT_EQ(PosOf("MenuCanvas/Pages/WorkshopPage/Left").x, 360);
  ASSERT_TRUE(Tap("MenuCanvas/Pages/WorkshopPage/Left/AgentSide/ShopButton"));
  EXPECT_TRUE(Active("AgentWorkshop/ShopPanel"));
  ASSERT_TRUE(Tap("AgentWorkshop/ShopPanel/CloseButton"));
  EXPECT_FALSE(Active("AgentWorkshop/ShopPanel"));
  ASSERT_TRUE(Tap("MenuCanvas/Pages/WorkshopPage/Left/BackButton"));
  EXPECT_LT(PosOf("MenuCanvas/Pages/WorkshopPage/Left").x, 0);

  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/TopBar/SettingsButton"));
  EXPECT_TRUE(Get<UIPopups::BasePopupUI>("MenuPopups/SettingsPopup")->IsShowing);
  EXPECT_EQ(TextAt("MenuPopups/SettingsPopup/Window/SoundPercent"), "80%");
  // The 0..2 sliders read as multipliers: the default look speed sits half-way and reads x1.0.
  EXPECT_EQ(TextAt("MenuPopups/SettingsPopup/Window/SensitivityPercent"), "x1.0");
  // The game-sound switch answers a tap on its caption, not only on its box.
  ASSERT_TRUE(profile->data.playerData.gameSounds);
  // Two taps on the caption, the first turning the sound off and the second on again, so the rest
  // of the test runs with the setting it began with.
  ASSERT_TRUE(Tap("MenuPopups/SettingsPopup/Window/GameSounds/Caption"));
  EXPECT_FALSE(profile->data.playerData.gameSounds);
  ASSERT_TRUE(Tap("MenuPopups/SettingsPopup/Window/GameSounds/Caption"));
  EXPECT_TRUE(profile->data.playerData.gameSounds);
  ASSERT_TRUE(Tap("MenuPopups/SettingsPopup/Window/CloseButton"));
  EXPECT_FALSE(Get<UIPopups::BasePopupUI>("MenuPopups/SettingsPopup")->IsShowing);

  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/TopBar/FactionButton"));
  // The faction panel takes the place of the level card while it is open. A fresh profile is
  // refused the Vorlins, so closing the panel must bring the Agent card back.
  EXPECT_TRUE(Active("MenuPopups/FactionPanel/Vorlin/Locked"));
  EXPECT_FALSE(Active("AgentLevelManager"));
  ASSERT_TRUE(Tap("MenuPopups/FactionPanel/Vorlin/Locked/ChooseButton"));
  EXPECT_TRUE(Logged("Your lvl low"));
  ASSERT_TRUE(Tap("MenuPopups/FactionPanel/CloseButton"));
  EXPECT_TRUE(Active("AgentLevelManager"));
  EXPECT_FALSE(Active("MenuPopups/FactionPanel"));

  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/TopBar/Nickname"));
  EXPECT_TRUE(Get<UIPopups::BasePopupUI>("MenuPopups/NicknamePopup")->IsShowing);
  // Checked again at the end because a button bound to a method that doesn't exist can only be
  // reported once it is tapped, not when the scene loads.
  EXPECT_EQ(Problems(), std::vector<std::string>{});
}

// The nickname popup is there to type a name: it opens with the field taking
// the keys, and Enter saves as SAVE does. Enter in the promo field applies it.
TEST_F(MainSceneTest, EnterInTheNicknameAndPromoFieldsDoesWhatTheirButtonDoes) {
  LoadMenu();
  auto& keys = engine::InputSimulator::Get();
  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/TopBar/Nickname"));
  auto* name = Get<engine::InputField>("MenuPopups/NicknamePopup/Window/Input");
  EXPECT_TRUE(name->isFocused()) << "the popup gives its field the keys";
  // The text goes to whichever field has the focus, so this works without a tap on the field only
  // because the popup has focused it.
  keys.TypeText("Nova");
  keys.TapKey(engine::KeyCode::Return);
  world->StepFrames(40);
  EXPECT_EQ(profile->data.playerOnlineData.Nickname, "Nova");
  EXPECT_FALSE(Get<UIPopups::BasePopupUI>("MenuPopups/NicknamePopup")->IsShowing);

  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/Nav/REWARDSButton"));
  auto* promo = Get<engine::InputField>("GiftsAndPromo/Window/Promo/Input");
  EXPECT_FALSE(promo->isFocused()) << "the rewards popup is not only a text field";
  // Needs its own tap, unlike the nickname field, or the keys typed below would have no field to
  // go to.
  ASSERT_TRUE(Tap("GiftsAndPromo/Window/Promo/Input"));
  int cash = profile->data.playerData.cash;
  // Typed in lower case and still accepted; the code pays 500 coins on top of the balance read
  // just before.
  keys.TypeText("welcome");
  keys.TapKey(engine::KeyCode::Return);
  world->StepFrames(5);
  EXPECT_EQ(TextAt("GiftsAndPromo/Window/Promo/Result"), "PROMO ACTIVE!");
  EXPECT_EQ(profile->data.playerData.cash, cash + 500);
}

// A link that cannot open here (the store's own link on a desktop, no opener
// for a mail or a gift) says so on the menu's toast; a gift still pays only for
// a link that opened.
TEST_F(MainSceneTest, ALinkThatCannotOpenSaysSoAndAGiftPaysOnlyForALinkThatOpened) {
  LoadMenu();
  // Refuses every link, which stands for a device with nothing to open it.
  engine::Application::SetUrlHandler([](const std::string&) { return false; });
  auto* toast = world->FindObjectOfType<NotificationView>();
  ASSERT_NE(toast, nullptr);
  const std::string settings = "MenuPopups/SettingsPopup/Window/Feedback/";
  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/TopBar/SettingsButton"));
  for (const char* button : {"RateButton", "FeedbackButton", "MailButton"}) {
    SCOPED_TRACE(button);
    // Waits for the previous button's toast to go away, at most 600 frames; otherwise its leftover
    // text would satisfy the checks for this button. The log is cleared for the same reason.
    ASSERT_TRUE(world->StepUntil([&] { return !toast->IsShowing; }, 600));
    log->Clear();
    ASSERT_TRUE(Tap(settings + button));
    EXPECT_TRUE(toast->IsShowing);
    EXPECT_EQ(toast->notifyText->text, "This link can't be opened here");
    EXPECT_TRUE(Logged("The link did not open: ")) << "logged as before";
  }
  ASSERT_TRUE(Tap("MenuPopups/SettingsPopup/Window/CloseButton"));

  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/Nav/REWARDSButton"));
  ASSERT_TRUE(world->StepUntil([&] { return !toast->IsShowing; }, 600));
  int cash = profile->data.playerData.cash;
  ASSERT_TRUE(Tap("GiftsAndPromo/Window/Gifts/List/Gift0/OpenButton"));
  EXPECT_EQ(toast->notifyText->text, "This link can't be opened here");
  EXPECT_EQ(profile->data.playerData.cash, cash);
  // The only change between the two taps on the same gift is that links now open, so the coins can
  // be put down to that alone.
  engine::Application::SetUrlHandler(engine::Application::RecordingUrlHandler());
  ASSERT_TRUE(Tap("GiftsAndPromo/Window/Gifts/List/Gift0/OpenButton"));
  EXPECT_GT(profile->data.playerData.cash, cash);
}

TEST_F(MainSceneTest, TheFreeCoinsAnalyticsAndFeedbackButtonsWorkWhenTapped) {
  // Ads that load at once and close by themselves; no app-open ad at the start.
  for (const char* key : {"ads.primary.initDelayFrames", "ads.primary.loadDelayFrames", "consent.updateDelayFrames"})
    engine::Settings::Set(key, 1);
  // Every request gets an ad, so the rewarded tap can't fail for lack of one, while the app-open
  // kind gets none and can't cover the menu at the start.
  engine::Settings::Set("ads.primary.fillRate", 1);
  engine::Settings::Set("ads.primary.appOpen.fillRate", 0);
  LoadMenu();
  GameStartHooks::Run(false, true);
  // The first tap must meet a loaded ad, because the check right after it expects an ad screen.
  ASSERT_TRUE(world->StepUntil([] { return AdsManager::rewardedAd && AdsManager::rewardedAd->rewardedAd; }, 300));
  auto noAdShows = [] { return !sdk::AdScreen::showing(); };

  // The free coins: a rewarded ad of the primary network pays 200 coins when it
  // closes (an interstitial follows it); the secondary network with no ad
  // loaded pays at once.
  const std::string freeCoins = "MenuCanvas/Pages/MainPage/FreeCoins/RewardButton";
  int cash = profile->data.playerData.cash;
  ASSERT_TRUE(Tap(freeCoins));
  EXPECT_TRUE(sdk::AdScreen::showing());
  ASSERT_TRUE(world->StepUntil(noAdShows, 600));
  world->StepFrames(2);  // the close reaches the game on the main thread
  // Read from the save and not from memory, which shows that the reward was stored as well as
  // added.
  EXPECT_EQ(Saved().playerData.cash, cash + 200);
  EXPECT_EQ(TextAt("MenuCanvas/Pages/MainPage/TopBar/Coins/Value"), std::to_string(cash + 200));
  // Gives the interstitial time to appear. Without these frames the wait below could end in the
  // gap between the two ads, and the next tap would land on an ad.
  world->StepFrames(5);
  ASSERT_TRUE(world->StepUntil(noAdShows, 600));
  // Switches to the secondary network, which has no ad loaded. The balance is checked at once and
  // stands at 400 above the start, 200 for each tap.
  IPInfo::CanShowPrimary = false;
  ASSERT_TRUE(Tap(freeCoins));
  EXPECT_EQ(Saved().playerData.cash, cash + 400);

  // Every main control logs its event; the settings' links reach the link handler.
  // Each tap with the event it logs; null for a way back that logs nothing.
  const std::string main = "MenuCanvas/Pages/MainPage/", settings = "MenuPopups/SettingsPopup/Window/";
  // The order matters: each opening tap is followed by the tap that closes the page or popup
  // again, so the next button of the main page is within reach.
  std::vector<std::pair<std::string, const char*>> steps = {
      {main + "TopBar/Nickname", "Menu nickname"},
      {"MenuPopups/NicknamePopup/Window/CloseButton", nullptr},
      {main + "TopBar/SettingsButton", "Menu settings"},
      {settings + "Feedback/RateButton", "Settings rate us"},
      {settings + "Feedback/FeedbackButton", "Settings feedback"},
      {settings + "Feedback/MailButton", "Settings mail us"},
      {settings + "CloseButton", nullptr},
      {main + "TopBar/FactionButton", "Menu faction choice"},
      {"MenuPopups/FactionPanel/CloseButton", nullptr},
      {main + "Nav/WORKSHOPButton", "Menu workshop"},
      {"MenuCanvas/Pages/WorkshopPage/Left/BackButton", nullptr},
      {main + "Nav/SEASONPASSButton", "Menu season pass"},
      {"MenuCanvas/Pages/PassPage/Content/BackButton", nullptr},
      {main + "Nav/BOOSTERSButton", "Menu boosters"},
      {"BoosterShop/Window/CloseButton", nullptr},
      {main + "Nav/REWARDSButton", "Menu rewards"},
      {"GiftsAndPromo/Window/CloseButton", nullptr},
      {main + "Online/RoomsButton", "Menu rooms"},
      {"MenuPopups/RoomsPopup/Window/CloseButton", nullptr},
  };
  // The free coins were tapped twice above, before the table runs, so their two events come first.
  std::vector<std::string> expected = {"Menu watch ad for coins", "Menu watch ad for coins"};
  for (auto& [path, event] : steps) {
    ASSERT_TRUE(Tap(path)) << path;
    if (event) expected.push_back(event);
  }
  // The open world waits for the connection; its tap leaves the menu, so it comes last.
  ASSERT_TRUE(world->StepUntil([] { return netrelay::Network::IsConnected(); }, 600));
  world->StepFrames(2);
  ASSERT_TRUE(Tap(main + "Online/OpenWorldButton"));
  expected.push_back("Menu open world");

  std::vector<std::string> logged;
  std::ifstream in(dataDir / "analytics.jsonl");
  for (std::string line; std::getline(in, line);) {
    std::string event = engine::Json::parse(line).value("event", "");
    // The file holds one JSON object per line. rfind with position 0 is a prefix test, which keeps
    // the events of the menu and the settings and drops those logged by other systems.
    if (event.rfind("Menu ", 0) == 0 || event.rfind("Settings ", 0) == 0) logged.push_back(event);
  }
  // Compares the whole sequence, so an event logged twice, left out or out of order fails, as does
  // a closing button that logs something.
  EXPECT_EQ(logged, expected);
  // Three of the steps open links: rating, feedback and mail, in that order. The first two lead to
  // the same store page.
  EXPECT_EQ(engine::Application::OpenedUrls(),
            (std::vector<std::string>{"market://details?id=com.brimvale.agentsvsvorlin",
                                      "market://details?id=com.brimvale.agentsvsvorlin",
                                      "mailto:feedback@brimvale.example.invalid?subject=Brimvale%20Feedback."}));
  EXPECT_FALSE(Logged("lands on")) << "every tap reached its button";
  EXPECT_EQ(Problems(), std::vector<std::string>{});
}

}  // namespace
