// The menu's campaign managers: the mission formulas, the Agent list built on
// a first start and rebuilt with its gift, the Vorlin rebuild that reloads the
// menu once, and the start buttons with their one coin each.

#include <gtest/gtest.h>

#include <set>

#include "campaign/AgentLevelManager.h"
#include "campaign/VorlinLevelManager.h"
#include "sdk/AdScreen.h"
#include "tests/campaign/CampaignWorld.h"
#include "tests/campaign/TestAds.h"

using namespace engine;

namespace {

// Builds menu scenes from JSON around the two campaign managers and checks what they do to the
// profile, the labels, the log and the save on disk. A test fills the profile's mission lists
// first and spawns the menu after, because the managers judge the lists as they start, within the
// first stepped frame. The start buttons are then called straight on the manager, with TestAds
// standing in for the ad networks. The log is cleared between phases, so that line counts belong
// to one start only.
class LevelManagerTest : public CampaignWorld {
 protected:
  // The base sets up first, since the rest writes assets and registers scenes in its world.
  // "BossMap", which the default Agent menu names, is not among the build scenes: tests that use
  // it may read the name from built missions but not start one there.
  void SetUp() override {
    CampaignWorld::SetUp();
    ads.Configure();
    WriteAsset("scenes/Chip_farming.json", FarmScene());
    WriteAsset("scenes/CharCreator.json", R"({"objects": []})");
    world->SetBuildScenes({"Main", "TestLevel", "TestBoss", "TestFarm", "Chip_farming", "CharCreator"});
  }

  // The Agent manager with its label and gift panel; `fields` adds to or
  // overrides the component's fields.
  static std::string AgentMenu(const std::string& fields = "") {
    // `fields` lands inside the component object after the default keys, so it must begin with a
    // comma. An override is a second key of the same name, which relies on the JSON parser letting
    // the last one win.
    return R"({"name": "Menu", "components": [{"type": "AgentLevelManager", "level": "Menu/Level",
      "survivalMapNames": ["TestLevel", "TestBoss"], "bossMapNames": ["BossMap"], "giftPanel": "Menu/Gift",
      "reward": "Menu/Gift/Amount")" + fields + R"(}], "children": [
      {"name": "Level", "components": [{"type": "Text", "text": "?"}]},
      {"name": "Gift", "active": false, "children": [{"name": "Amount", "components": [{"type": "Text"}]}]}]})";
  }
  // The label sits under its own root name, so this menu and the Agent one can be spawned together
  // without their paths clashing. It has no gift panel and no boss maps.
  static std::string VorlinMenu(const std::string& fields = "") {
    return R"({"name": "VorlinMenu", "components": [{"type": "VorlinLevelManager", "level": "VorlinMenu/Level",
      "survivalMapNames": ["TestLevel", "TestBoss"])" + fields + R"(}], "children": [
      {"name": "Level", "components": [{"type": "Text", "text": "?"}]}]})";
  }
  // The stepped frame is what lets the manager start; before it the list and label would still be
  // untouched. Extra `fields` follow the same comma rule as in AgentMenu.
  AgentLevelManager* StartAgentMenu(const std::string& fields = "") {
    Spawn("[" + AgentMenu(fields) + "]");
    world->StepFrames(1);
    return world->FindObjectOfType<AgentLevelManager>();
  }
  // Counts only entries whose whole text is "Error", which the tests use as the mark of a rebuild:
  // 1 after a rebuild, 0 when the list is kept. Longer error messages, such as the one about
  // lacking maps, do not count.
  int ErrorLines() const {
    int n = 0;
    for (const auto& e : log->Entries()) n += e.level == LogLevel::Error && e.text == "Error";
    return n;
  }
  // The first `passed` missions are passed, so the level reached equals `passed`: Passed(20, 12)
  // leaves mission 12 as the next to play, and Passed(3, 3) leaves none. No mission is a boss or
  // hard.
  static std::vector<AgentMissionData> Passed(int count, int passed, const std::string& map = "TestLevel") {
    std::vector<AgentMissionData> list;
    for (int i = 0; i < count; ++i) list.push_back({map, i, 3, 30, i < passed, false, false});
    return list;
  }
  // Flushes before loading, so the checks compare what the next start would read and not the
  // profile in memory.
  Data Saved() const {
    SaveManager::Flush();
    return SaveManager::LoadData();
  }

  // As a member of the derived class it is built after the CampaignWorld base and destroyed before
  // it, so the base's `world` member outlives it.
  TestAds ads{world};
};

TEST_F(LevelManagerTest, TheFormulasInSinglePrecision) {
  struct Row {
    int level, enemies, reward;
  };
  // Level 32: the exact product is 494; single precision gives 493 (and so at 64, 69 and 143).
  const Row rows[] = {{0, 3, 30},     {1, 3, 31},     {9, 7, 101},     {10, 8, 120},      {20, 13, 260},
                      {32, 19, 493},  {34, 20, 540},  {64, 20, 839},   {69, 20, 889},     {143, 20, 1629},
                      {4999, 20, 50190}};
  // The rows fit 3 + level / 2 enemies, cut to a whole number and capped at 20, and a reward of
  // enemies * (10 + level / 2), also cut. Level 9 gives 7 enemies and 7 * 14.5 = 101.5, so 101.
  // Doing this in double precision would break the rows at 32, 64, 69 and 143.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.level);
    EXPECT_EQ(LevelManagerBase::GetTotalEnemies(r.level), r.enemies);
    EXPECT_EQ(LevelManagerBase::CalculateReward(r.level, r.enemies), r.reward);
  }
  // A boss at 10 and 20: the enemies of five levels later, 500 coins more.
  EXPECT_EQ(LevelManagerBase::GetTotalEnemies(15), 10);
  // The reward uses the boss's own level but the raised enemy count: 10 * (10 + 5) = 150, and 500
  // more makes 650. At level 20 it is 15 * 20 + 500 = 800.
  EXPECT_EQ(LevelManagerBase::CalculateReward(10, 10) + 500, 650);
  EXPECT_EQ(LevelManagerBase::GetTotalEnemies(25), 15);
  EXPECT_EQ(LevelManagerBase::CalculateReward(20, 15) + 500, 800);
  EXPECT_EQ(LevelManagerBase::GetTotalEnemies(4995), 20);
  EXPECT_EQ(LevelManagerBase::CalculateReward(4990, 20) + 500, 50600);
}

// The menu sets no "survivalLvlCount", so the default length of 5000 applies. With no level
// reached before the build there is nothing to reward, hence no gift panel and no coins.
TEST_F(LevelManagerTest, AFirstStartBuildsFiveThousandAgentMissionsWithoutAGift) {
  AgentLevelManager* manager = StartAgentMenu();
  ASSERT_TRUE(manager);
  const auto& list = *profile->data.agentMissionData;
  ASSERT_EQ(list.size(), 5000u);
  EXPECT_EQ(profile->data.agentMissionData, profile->agentMissionData);  // the profile's list is the saved one

  const AgentMissionData& boss = list[10];
  EXPECT_TRUE(boss.isBoss);
  EXPECT_EQ(boss.mapName, "BossMap");
  EXPECT_EQ(boss.enemyCount, 10);
  EXPECT_EQ(boss.rewardCash, 650);
  // The mission after a boss goes back to the ordinary formulas: 3 + 5.5 is cut to 8 enemies, and
  // 8 * 15.5 = 124 coins.
  const AgentMissionData& next = list[11];
  EXPECT_FALSE(next.isBoss);
  EXPECT_EQ(next.enemyCount, 8);
  EXPECT_EQ(next.rewardCash, 124);

  std::set<std::string> ordinaryMaps;
  // ASSERT stops at the first wrong mission instead of reporting thousands. Level 0 needs its own
  // exception, as 0 is divisible by both 10 and 2 yet is neither boss nor hard.
  for (int i = 0; i < 5000; ++i) {
    const AgentMissionData& m = list[static_cast<size_t>(i)];
    ASSERT_EQ(m.level, i);
    ASSERT_FALSE(m.passed);
    ASSERT_EQ(m.isBoss, i != 0 && i % 10 == 0) << i;
    ASSERT_EQ(m.isHard, i != 0 && i % 2 == 0) << i;  // boss missions included
    if (m.isBoss) {
      ASSERT_EQ(m.mapName, "BossMap") << i;
    } else {
      ordinaryMaps.insert(m.mapName);
    }
  }
  // Equality shows two things: no boss map leaked into ordinary missions, and both maps were
  // drawn. A single draw for the whole list would leave one name in the set.
  EXPECT_EQ(ordinaryMaps, (std::set<std::string>{"TestLevel", "TestBoss"}));  // one draw per mission

  EXPECT_FALSE(Shown("Gift"));
  EXPECT_EQ(Cash(), 0);
  EXPECT_EQ(profile->data.playerData.SaveAgentMissions, 0);
  EXPECT_EQ(ErrorLines(), 1);
  EXPECT_EQ(TextOf("Menu/Level"), "0");
  Data saved = Saved();
  ASSERT_EQ(saved.agentMissionData->size(), 5000u);
  EXPECT_EQ((*saved.agentMissionData)[10], boss);
}

// The gift is 70 coins for each level reached in the old list: 12 * 70 = 840 and 3 * 70 = 210.
// With nothing passed it is 0 and the panel stays hidden.
TEST_F(LevelManagerTest, ARebuildPaysSeventyCoinsPerLevelReached) {
  struct Case {
    const char* name;
    int count, passed;
    int gift;
  };
  const Case cases[] = {{"level 12 of a shorter list", 20, 12, 840},
                        {"every mission passed: the list's count", 3, 3, 210},
                        {"nothing passed", 7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentMissions(Passed(c.count, c.passed));
    // A starting balance other than zero shows that the gift is added to the coins and does not
    // replace them.
    profile->data.playerData.cash = 5;
    log->Clear();
    // None of the old lists has 40 missions, and that mismatch in length is what sets off the
    // rebuild.
    AgentLevelManager* manager = StartAgentMenu(R"(, "survivalLvlCount": 40)");
    EXPECT_EQ(Cash(), 5 + c.gift);
    EXPECT_EQ(Shown("Gift"), c.gift > 0);
    if (c.gift > 0) EXPECT_EQ(TextOf("Menu/Gift/Amount"), Cat(c.gift));
    // The old progress is recorded here, while the label below reads 0 because the new list starts
    // with nothing passed.
    EXPECT_EQ(profile->data.playerData.SaveAgentMissions, c.passed);
    ASSERT_EQ(profile->data.agentMissionData->size(), 40u);
    for (const AgentMissionData& m : *profile->data.agentMissionData) ASSERT_FALSE(m.passed);
    EXPECT_EQ(TextOf("Menu/Level"), "0");
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_EQ(Saved().playerData.cash, 5 + c.gift);
    // The old menu must be gone before the next case, or lookups by type and by path could find it
    // instead of the new one.
    Destroy(manager->gameObject());
    world->StepFrames(1);
  }
}

TEST_F(LevelManagerTest, ACompleteListIsKept) {
  AgentMissions(Passed(30, 7));
  VorlinMissions({});
  for (int i = 0; i < 30; ++i) profile->data.vorlinMissionData->push_back({"TestLevel", i, 3, 30, i < 4, false});
  // These are copies of the lists, not references; a reference would compare the list with itself
  // and the checks below could not fail.
  auto agentBefore = *profile->data.agentMissionData;
  auto vorlinBefore = *profile->data.vorlinMissionData;
  Spawn("[" + AgentMenu(R"(, "survivalLvlCount": 30)") + "," + VorlinMenu(R"(, "survivalLvlCount": 30)") + "]");
  // A reloaded menu would have the same scene name, so only the handle can show that no reload
  // took place.
  int scene = world->activeScene().handle;
  world->StepFrames(2);
  EXPECT_EQ(*profile->data.agentMissionData, agentBefore);
  EXPECT_EQ(*profile->data.vorlinMissionData, vorlinBefore);
  EXPECT_EQ(ErrorLines(), 0);
  EXPECT_EQ(TextOf("Menu/Level"), "7");
  EXPECT_EQ(TextOf("VorlinMenu/Level"), "4");
  EXPECT_EQ(profile->data.playerData.SaveVorlinMissions, 4);  // on every start
  EXPECT_EQ(world->activeScene().handle, scene);
  EXPECT_FALSE(Shown("Gift"));
}

// The lists of 20 and 0 missions differ from the default length, so a rebuild is due, and it would
// pay 12 * 70 = 840 coins. Lacking maps must stop it before the list, the coins or the scene
// change.
TEST_F(LevelManagerTest, WithoutMapsNothingIsRebuiltOrPaid) {
  struct Case {
    const char* name;
    std::string agentFields, vorlinFields;
  };
  const Case cases[] = {{"no ordinary maps", R"(, "survivalMapNames": [])", R"(, "survivalMapNames": [])"},
                        {"no boss maps for a list with bosses", R"(, "bossMapNames": [])", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentMissions(Passed(20, 12));
    VorlinMissions({});
    profile->data.playerData.cash = 0;
    log->Clear();
    // An empty `vorlinFields` leaves the Vorlin menu out altogether, so in the boss map case only
    // the Agent manager can log the error.
    Spawn("[" + AgentMenu(c.agentFields) + (c.vorlinFields.empty() ? "" : "," + VorlinMenu(c.vorlinFields)) + "]");
    int scene = world->activeScene().handle;
    world->StepFrames(2);
    EXPECT_EQ(profile->data.agentMissionData->size(), 20u);
    EXPECT_EQ(Cash(), 0);
    EXPECT_FALSE(Shown("Gift"));
    EXPECT_EQ(TextOf("Menu/Level"), "12");
    EXPECT_TRUE(log->Contains("maps for the missions; the missions are not rebuilt", LogLevel::Error));
    EXPECT_EQ(world->activeScene().handle, scene);  // no reload of the menu either
    for (auto* o : {world->Find("Menu"), world->Find("VorlinMenu")})
      if (o) Destroy(o);
    world->StepFrames(1);
  }
}

TEST_F(LevelManagerTest, AVorlinRebuildReloadsTheMenuOnceAndPaysNothing) {
  WriteAsset("scenes/Main.json", "{\"objects\": [" + VorlinMenu() + "]}");
  VorlinMissions({{"TestLevel", 0, 3, 30, true, false}, {"TestLevel", 1, 3, 31, false, false}});
  profile->data.playerData.cash = 9;
  Load("Main");
  // Collects the handle of each scene seen over ten frames. A menu that rebuilt its list again
  // after the reload would keep adding handles, so a size of 2 proves the loop ends.
  std::set<int> scenes{world->activeScene().handle};
  for (int i = 0; i < 10; ++i) {
    world->StepFrames(1);
    scenes.insert(world->activeScene().handle);
  }
  EXPECT_EQ(scenes.size(), 2u);  // the first menu and one reload
  EXPECT_EQ(world->activeScene().name, "Main");
  EXPECT_EQ(ErrorLines(), 1);
  EXPECT_EQ(Cash(), 9);
  EXPECT_EQ(profile->data.playerData.SaveVorlinMissions, 0);  // recorded again by the reloaded menu
  EXPECT_EQ(TextOf("VorlinMenu/Level"), "0");

  const auto& list = *profile->data.vorlinMissionData;
  ASSERT_EQ(list.size(), 5000u);
  EXPECT_EQ(profile->data.vorlinMissionData, profile->vorlinMissionData);
  // For Agents these levels are boss missions with raised counts. Here level 10 keeps the ordinary
  // 8 enemies and 8 * 15 = 120 coins, and level 20 has 13 enemies and 260 coins.
  for (int i : {10, 20, 30}) {
    EXPECT_TRUE(list[static_cast<size_t>(i)].isHard) << i;
    EXPECT_EQ(list[static_cast<size_t>(i)].enemyCount, LevelManagerBase::GetTotalEnemies(i)) << i;  // no boss
  }
  // Levels 2 and 4 would be hard in the Agent list, which marks even levels; the Vorlin list does
  // not.
  for (int i : {0, 2, 4, 11}) EXPECT_FALSE(list[static_cast<size_t>(i)].isHard) << i;
  EXPECT_EQ(list[10].rewardCash, 120);
  EXPECT_EQ(list[20].enemyCount, 13);
  EXPECT_EQ(list[20].rewardCash, 260);
  EXPECT_EQ(Saved().vorlinMissionData->size(), 5000u);
}

TEST_F(LevelManagerTest, TheAgentStartPaysItsCoinOnlyAfterTheInterstitial) {
  struct Case {
    const char* name;
    bool primary;
  };
  for (Case c : {Case{"primary network, an ad shows", true}, Case{"secondary network, an ad shows", false}}) {
    SCOPED_TRACE(c.name);
    // Each case begins as a new launch with the ads configured again, so the network started by
    // the previous case does not decide this one.
    GameStartHooks::NewLaunch();
    ads.Configure();
    ASSERT_TRUE(c.primary ? ads.StartPrimary(false) : ads.StartSecondary());
    ASSERT_TRUE(world->LoadSceneImmediate("Main"));
    // Only mission 1, the level reached, is put on "TestLevel"; its neighbours stay on "TestBoss".
    // Ending up in "TestLevel" therefore shows that the right index was started.
    AgentMissions(Passed(3, 1, "TestBoss"));
    (*profile->data.agentMissionData)[1].mapName = "TestLevel";
    profile->data.playerData.cash = 0;
    AgentLevelManager* manager = StartAgentMenu(R"(, "survivalLvlCount": 3)");
    log->Clear();

    manager->StartSurvivalLevel();
    EXPECT_TRUE(sdk::AdScreen::showing());
    // While the ad is open the start is held back: no coin, no analytics event and no scene
    // change, however many frames pass. All three come once it closes.
    world->StepFrames(30);
    EXPECT_EQ(Cash(), 0);
    EXPECT_FALSE(log->Contains("Analytics event: START OFFLINE LEVEL"));
    EXPECT_EQ(world->activeScene().name, "Main");

    ASSERT_TRUE(ads.WaitForAdToClose());
    EXPECT_EQ(Cash(), 1);
    EXPECT_EQ(log->Count("Analytics event: START OFFLINE LEVEL"), 1);
    EXPECT_EQ(world->activeScene().name, "TestLevel");  // the mission at the faction level
    EXPECT_EQ(Saved().playerData.cash, 1);
  }
}

TEST_F(LevelManagerTest, EveryOtherStartPaysOneCoinAndLoadsItsScene) {
  struct Case {
    const char* name;
    // Each tap receives both managers and uses one, so the loop can treat all the buttons alike.
    std::function<void(AgentLevelManager&, VorlinLevelManager&)> tap;
    std::string scene;
    int coins;
    bool event;
  };
  const Case cases[] = {
      {"Agents without an ad to show", [](AgentLevelManager& a, VorlinLevelManager&) { a.StartSurvivalLevel(); },
       "TestLevel", 1, true},
      {"Vorlin level", [](AgentLevelManager&, VorlinLevelManager& v) { v.StartSurvivalLevel(); }, "TestBoss", 1,
       false},
      {"Agent chip farm", [](AgentLevelManager& a, VorlinLevelManager&) { a.StartChipFarm(); }, "Chip_farming", 1,
       false},
      {"Vorlin chip farm", [](AgentLevelManager&, VorlinLevelManager& v) { v.StartChipFarm(); }, "Chip_farming", 1,
       false},
      {"character creator", [](AgentLevelManager& a, VorlinLevelManager&) { a.Gotocreator(); }, "CharCreator", 0,
       false},
  };
  // The primary network has started, but its gap since the last break is not over.
  ASSERT_TRUE(ads.StartPrimary(false));
  // Uses up one interstitial first, so the taps below fall within the gap and must go ahead at
  // once without an ad.
  AdsManager::ShowInterstitialVideo(nullptr);
  ASSERT_TRUE(ads.WaitForAdToClose());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(world->LoadSceneImmediate("Main"));
    AgentMissions(Passed(3, 1));
    // Both campaigns are at level 1, but on different maps, so the loaded scene tells whose list
    // the button used.
    VorlinMissions({{"TestLevel", 0, 3, 30, true, false}, {"TestBoss", 1, 3, 31, false, false}});
    profile->data.playerData.cash = 10;
    // The lengths match the lists of 3 and 2 missions. Otherwise a rebuild would pay a gift or
    // reload the menu and spoil the coin and scene checks.
    Spawn("[" + AgentMenu(R"(, "survivalLvlCount": 3)") + "," + VorlinMenu(R"(, "survivalLvlCount": 2)") + "]");
    world->StepFrames(1);
    log->Clear();
    c.tap(*world->FindObjectOfType<AgentLevelManager>(), *world->FindObjectOfType<VorlinLevelManager>());
    EXPECT_FALSE(sdk::AdScreen::showing());
    EXPECT_EQ(Cash(), 10 + c.coins);
    world->StepFrames(1);
    EXPECT_EQ(world->activeScene().name, c.scene);
    EXPECT_EQ(Saved().playerData.cash, 10 + c.coins);
    EXPECT_EQ(log->Contains("Analytics event: START OFFLINE LEVEL"), c.event);
  }
}

TEST_F(LevelManagerTest, AMissionOnAMapThatIsNoLevelIsPlayedOnAMapOfItsFaction) {
  ASSERT_TRUE(world->LoadSceneImmediate("Main"));
  auto agent = Passed(4, 1);
  agent[1].mapName = "Map_Removed";  // gone in an update
  agent[2].mapName = "Main";         // a scene, but not a level
  agent[3] = {"TestLevel", 3, 10, 650, false, true, true};  // a boss mission on an ordinary map
  AgentMissions(agent);
  VorlinMissions({{"Chip_farming", 0, 3, 30, false, false}});
  // One map of each kind leaves the replacement no choice, so the expected names are exact even if
  // the map is drawn at random.
  const std::string maps = R"(, "survivalMapNames": ["TestLevel"], "bossMapNames": ["TestBoss"])";
  Spawn("[" + AgentMenu(maps + R"(, "survivalLvlCount": 4)") + "," +
        VorlinMenu(R"(, "survivalMapNames": ["TestLevel"], "survivalLvlCount": 1)") + "]");
  world->StepFrames(1);
  std::vector<std::string> agentMaps, savedMaps;
  Data onDisk = Saved();
  for (const auto& m : *profile->data.agentMissionData) agentMaps.push_back(m.mapName);
  for (const auto& m : *onDisk.agentMissionData) savedMaps.push_back(m.mapName);
  // Mission 0 was right already; missions 1, 2 and 3 are the three the warning counts. The boss
  // mission moves to the boss map although "TestLevel" is a playable level.
  EXPECT_EQ(agentMaps, (std::vector<std::string>{"TestLevel", "TestLevel", "TestLevel", "TestBoss"}));
  EXPECT_EQ(savedMaps, agentMaps);
  EXPECT_EQ(profile->data.vorlinMissionData->front().mapName, "TestLevel");
  EXPECT_TRUE(log->Contains(">>> 3 Agent missions name a map that is no level of their kind (the first: mission 1 "
                            "on 'Map_Removed'); they are played on maps of the campaign's list",
                            LogLevel::Warning));
  EXPECT_EQ(ErrorLines(), 0);  // nothing is rebuilt

  // Starts mission 1, the one that named "Map_Removed", to show that the replaced map really
  // loads.
  world->FindObjectOfType<AgentLevelManager>()->StartSurvivalLevel();  // no ad network: at once
  world->StepFrames(1);
  EXPECT_EQ(world->activeScene().name, "TestLevel");
}

TEST_F(LevelManagerTest, ASavedCampaignAsLongAsTheScenesIsKeptWhole) {
  // The campaign length is the scene's: a save read at the start keeps as many
  // missions as the scene's campaign has, so a longer campaign is not rebuilt.
  Data saved = SaveManager::DeepCopy(profile->data);
  saved.agentMissionData->clear();
  for (int i = 0; i < 6000; ++i) saved.agentMissionData->push_back({"TestLevel", i, 3, 30, i < 5500, false, false});
  saved.playerData.cash = 77;
  // The old profile has to be gone before a new Player is spawned, and the frame lets the
  // destruction finish. The save is written only after that, and Wait() holds until it is done, so
  // the new Player reads these 6000 missions.
  Destroy(profile->gameObject());
  world->StepFrames(1);
  ASSERT_FALSE(Player::instance);
  ASSERT_TRUE(SaveManager::SaveData(saved).Wait());
  log->Clear();
  Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]},)" + AgentMenu(R"(, "survivalLvlCount": 6000)") +
        "]");
  // The fixture's pointer still refers to the destroyed Player and must be set to the new one
  // before it is used again.
  profile = Player::instance.get();
  ASSERT_TRUE(profile);
  world->StepFrames(1);
  EXPECT_EQ(profile->data.agentMissionData->size(), 6000u);
  EXPECT_EQ(TextOf("Menu/Level"), "5500");
  EXPECT_EQ(ErrorLines(), 0);
  // A rebuild would have added 5500 * 70 = 385000 coins, so an unchanged 77 confirms that the list
  // was kept.
  EXPECT_EQ(Cash(), 77);
  EXPECT_FALSE(log->Contains("more than the game makes"));
}

// With every mission passed, the level equals the length of the list and is no valid index. The
// start must then stop with a warning before it pays its coin or loads a scene.
TEST_F(LevelManagerTest, AfterTheLastMissionThereIsNothingToStart) {
  ASSERT_TRUE(world->LoadSceneImmediate("Main"));
  AgentMissions(Passed(3, 3));
  VorlinMissions({{"TestLevel", 0, 3, 30, true, false}});
  Spawn("[" + AgentMenu(R"(, "survivalLvlCount": 3)") + "," + VorlinMenu(R"(, "survivalLvlCount": 1)") + "]");
  world->StepFrames(1);
  EXPECT_EQ(TextOf("Menu/Level"), "3");  // the count of missions
  EXPECT_EQ(TextOf("VorlinMenu/Level"), "1");
  world->FindObjectOfType<AgentLevelManager>()->StartSurvivalLevel();
  world->FindObjectOfType<VorlinLevelManager>()->StartSurvivalLevel();
  world->StepFrames(2);
  EXPECT_EQ(Cash(), 0);
  EXPECT_EQ(world->activeScene().name, "Main");
  EXPECT_TRUE(log->Contains(">>> Every Agent mission is passed (level 3 of 3): there is no mission to start",
                            LogLevel::Warning));
  EXPECT_TRUE(log->Contains(">>> Every Vorlin mission is passed (level 1 of 1): there is no mission to start",
                            LogLevel::Warning));
}

}  // namespace
