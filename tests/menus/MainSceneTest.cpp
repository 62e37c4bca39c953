// The game's own menu scene: its start-up objects come first, every link of
// the document resolves, one faction's menu shows, and the main buttons do
// what they say when a finger taps them.
#include <fstream>

#include "ads/StartHooks.h"
#include "engine/Resources.h"
#include "engine/ui/InputSimulator.h"
#include "menus/FractionManager.h"
#include "menus/VorlinMenuManager.h"
#include "netrelay/Network.h"
#include "tests/menus/MenuSceneWorld.h"

namespace {

// Runs the game's real assets where the other fixture spawns small documents. SetUp prepares only
// the settings and the scene list, and each test calls LoadMenu itself, so that it can read the
// scene file beforehand.
class MainSceneTest : public MenuSceneWorld {
 protected:
  void SetUp() override {
    // This calls TestWorld directly and passes over the set-up of MenuSceneWorld, because the
    // player profile has to come from the loaded scene. Until LoadMenu has run, profile must not
    // be used.
    testing_support::TestWorld::SetUp();
    UseGameAssets();
    engine::Settings::Load(engine::Resources::AssetsRoot(), "");
    // The override has to follow Load, so that the value from the settings file cannot replace it.
    engine::Settings::Set("onlineServices.delayFrames", 0);
    GameStartHooks::NewLaunch();
    std::string text;
    ASSERT_TRUE(engine::Resources::ReadAssetFile("scenes/build.json", text));
    // The scene names come from the game's own build list, so that LoadMenu can ask for the menu
    // scene by name.
    world->SetBuildScenes(engine::Json::parse(text).at("scenes").get<std::vector<std::string>>());
  }
  void TearDown() override {
    // The connection is closed while the world still exists, before the base class takes it down.
    netrelay::Network::Disconnect();
    MenuSceneWorld::TearDown();
  }
  void LoadMenu() {
    ASSERT_TRUE(world->LoadSceneImmediate("Main"));
    // Sixty frames give the start-up objects time to finish, so the tests see a settled menu.
    world->StepFrames(60);
    profile = Player::instance.get();
  }
  // Picks out the log entries that point to a broken link, component, field or event call. The
  // fragments must match the wording of the engine's messages, and an entry matching two of them
  // is listed twice, which does no harm as the tests expect an empty list.
  std::vector<std::string> Problems() const {
    std::vector<std::string> out;
    for (auto& e : log->Entries()) {
      for (const char* bad : {"not found in", "Unknown component", "has no component", "Event call", "no method",
                              "is abstract", "unknown member", "Unknown field", "No object template"})
        if (e.text.find(bad) != std::string::npos) out.push_back(e.text);
    }
    return out;
  }
  // The result tells whether the tap was accepted. The frames run in either case, so that page
  // slides and popup animations are over before the caller checks positions.
  bool Tap(const std::string& path) {
    bool ok = engine::InputSimulator::Get().Tap(path);
    world->StepFrames(40);
    return ok;
  }
};

TEST_F(MainSceneTest, TheStartUpObjectsComeFirstAndEveryLinkResolves) {
  std::string text;
  // The order is checked in the raw document, before any object is created, since it is the order
  // of the entries that counts here.
  ASSERT_TRUE(engine::Resources::ReadAssetFile("scenes/Main.json", text));
  auto objects = engine::Json::parse(text).at("objects");
  // Stops the test before the lookups below could index past the end of a shorter list.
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
  EXPECT_FALSE(Active("VorlinLevelManager") || Active("ShowcaseStage/Vorlinsts") || Active("VorlinWorkshop"));
  EXPECT_TRUE(Active("ShowcaseStage/Agents/Scout"));
  EXPECT_EQ(TextAt("AgentLevelManager/Card/Level"), "0") << "the Agent level of a fresh campaign";
  EXPECT_EQ(TextAt("MenuCanvas/Pages/MainPage/TopBar/Nickname/Value"), profile->data.playerOnlineData.Nickname);

  profile->data.currentFraction = 1;
  // Init takes up the changed faction in the running scene, so both sets switch without loading it
  // again.
  Get<FractionManager>("MenuSystems")->Init();
  world->StepFrames(5);
  EXPECT_TRUE(Active("VorlinLevelManager") && Active("ShowcaseStage/Vorlinsts") && Active("VorlinWorkshop"));
  EXPECT_FALSE(Active("AgentLevelManager") || Active("ShowcaseStage/Agents"));
  EXPECT_TRUE(Active("ShowcaseStage/Vorlinsts/Drone")) << "the Vorlin starter is granted and shown";
}

TEST_F(MainSceneTest, TappingTheMainButtonsOpensWhatTheySay) {
  LoadMenu();
  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/Nav/WORKSHOPButton"));
  // The page slides in from the left: 360 is its resting place and a negative x means it is away
  // again. The exact comparison holds only because Tap waits for the slide to end.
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
  ASSERT_TRUE(Tap("MenuPopups/SettingsPopup/Window/CloseButton"));
  EXPECT_FALSE(Get<UIPopups::BasePopupUI>("MenuPopups/SettingsPopup")->IsShowing);

  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/TopBar/FactionButton"));
  // A fresh profile has passed no missions, so the Vorlin side is locked and its button can only
  // log the refusal.
  EXPECT_TRUE(Active("MenuPopups/FactionPanel/Vorlin/Locked"));
  EXPECT_FALSE(Active("AgentLevelManager"));
  ASSERT_TRUE(Tap("MenuPopups/FactionPanel/Vorlin/Locked/ChooseButton"));
  EXPECT_TRUE(Logged("Your lvl low"));
  ASSERT_TRUE(Tap("MenuPopups/FactionPanel/CloseButton"));
  // Closing brings back the Agent card that opening the panel had hidden, because the refused
  // choice left the faction as it was.
  EXPECT_TRUE(Active("AgentLevelManager"));
  EXPECT_FALSE(Active("MenuPopups/FactionPanel"));

  ASSERT_TRUE(Tap("MenuCanvas/Pages/MainPage/TopBar/Nickname"));
  EXPECT_TRUE(Get<UIPopups::BasePopupUI>("MenuPopups/NicknamePopup")->IsShowing);
  // The log is read again at the end, since a button whose event call names a missing method is
  // only reported once it is tapped.
  EXPECT_EQ(Problems(), std::vector<std::string>{});
}

}  // namespace
