// The result and pause screen: the amounts on the win and lose panels, the
// double reward paid only by the rewarded ad's callback, the buttons that
// leave the scene behind an interstitial, pause and the main menu.

#include <gtest/gtest.h>

#include "sdk/AdScreen.h"
#include "tests/campaign/CampaignWorld.h"
#include "tests/campaign/TestAds.h"

using namespace engine;

namespace {

// Plays small test levels to a win or a loss and then drives the GamePlayViewController the way
// its buttons would, checking panels, cash, log, time scale and active scene. A test first sets
// the mission lists and the faction in the profile, then loads a level, ends it with Win or Lose,
// and only then calls the screen. Ads decide the timing: with a network started, a scene change or
// payment waits for the ad to close, and without one it happens at once.
class ResultScreenTest : public CampaignWorld {
 protected:
  void SetUp() override {
    CampaignWorld::SetUp();
    ads.Configure();
    // The farm needs an asset under its real name because tests load "Chip_farming" by that name.
    WriteAsset("scenes/Chip_farming.json", FarmScene());
    world->SetBuildScenes({"Main", "TestLevel", "TestBoss", "TestFarm", "Chip_farming"});
  }

  // Agent missions: the first `level` passed, mission `level` on TestLevel
  // with the given enemies and reward, the next one on TestBoss.
  void AgentList(int level, int enemies, int reward, bool boss = false) {
    std::vector<AgentMissionData> list;
    // Runs to level + 1 so that the entry after the played one exists. With level 2 the list holds
    // missions 0 to 3: 0 and 1 are passed, 2 is the one played and 3 is the next.
    for (int i = 0; i <= level + 1; ++i) list.push_back({"TestLevel", i, 3, 30, i < level, false, false});
    auto& m = list[static_cast<size_t>(level)];
    m.enemyCount = enemies;
    m.rewardCash = reward;
    m.isBoss = boss;
    m.mapName = boss ? "TestBoss" : "TestLevel";
    // The next mission gets a different map from an ordinary played one, so the scene name alone
    // tells which mission was loaded.
    list[static_cast<size_t>(level) + 1].mapName = "TestBoss";
    AgentMissions(list);
  }
  void VorlinList(int enemies, int reward) {
    // Mission 1 sits on TestFarm, a map the Agent list does not use, so landing there also proves
    // that the Vorlin list was read.
    VorlinMissions({{"TestLevel", 0, enemies, reward, false, false}, {"TestFarm", 1, 3, 31, false, false}});
  }
  // Plays the loaded level to its win: every wave killed (or the boss).
  void Win() {
    world->StepSeconds(2.1f);
    if (GameObject* boss = world->Find("Chief")) boss->GetComponent<EnemyAIHealth>()->TakeDamage(1e9f);
    // At most three waves are killed, and the loop ends early once KillAll finds nobody left, as
    // may happen after the boss has died.
    for (int wave = 0; wave < 3 && KillAll() > 0; ++wave) {
    }
    ASSERT_TRUE(Shown("WinPanel"));
  }
  void Lose() {
    world->StepSeconds(2.1f);
    // The damage is far above the health the character has in these levels, so one hit ends the
    // run.
    Health()->TakeDamage(1e9f);
    ASSERT_TRUE(Shown("LosePanel"));
  }
  GamePlayViewController& Screen() const { return *GamePlayViewController::Instance; }
  int SavedCash() const {
    // Pending saves are written out first; otherwise LoadData could return the cash from before
    // the last payment.
    SaveManager::Flush();
    return SaveManager::LoadData().playerData.cash;
  }

  TestAds ads{world};
};

TEST_F(ResultScreenTest, TheWinShowsTheRewardAndTheKillsPay) {
  struct Case {
    const char* name;
    int faction;
    int level, enemies, reward;
    bool boss;
    std::string scene, shown;
  };
  // The shown amount is the mission reward plus 20 per enemy: 30 + 3 * 20 = 90, 650 + 10 * 20 =
  // 850 and 120 + 8 * 20 = 280.
  const Case cases[] = {{"Agent mission 0", 0, 0, 3, 30, false, "TestLevel", "+90"},
                        {"Agent boss mission 10", 0, 10, 10, 650, true, "TestBoss", "+850"},
                        {"Vorlin mission of 8", 1, 0, 8, 120, false, "TestLevel", "+280"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile->data.currentFraction = c.faction;
    if (c.faction == 0) {
      AgentList(c.level, c.enemies, c.reward, c.boss);
    } else {
      VorlinList(c.enemies, c.reward);
    }
    // The log outlives a case, so it is emptied here for the count of exactly one win event to
    // hold in each round.
    log->Clear();
    Load(c.scene);
    Win();
    EXPECT_EQ(TextOf("HUD/WinPanel/Cash"), c.shown);
    // The screen keeps the same sum that the panel shows; it is the amount a later double reward
    // adds.
    EXPECT_EQ(Cat("+", Screen().doublereward), c.shown);
    EXPECT_FALSE(Shown("LosePanel"));
    EXPECT_EQ(log->Count("Analytics event: Offline win"), 1);
  }
}

TEST_F(ResultScreenTest, TheDoubleRewardIsPaidOnlyByTheRewardCallback) {
  struct Case {
    const char* name;
    bool primary;
    bool start, loaded;
    bool adShows, pays;
  };
  // The last two rows differ on purpose: a started network without an ad pays nothing, while a
  // network that was never started pays immediately.
  const Case cases[] = {{"primary rewarded ad", true, true, true, true, true},
                        {"secondary rewarded ad", false, true, true, true, true},
                        {"primary network with no ad loaded", true, true, false, false, false},
                        {"secondary network not started: at once", false, false, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameStartHooks::NewLaunch();
    ads.Configure();
    IPInfo::CanShowPrimary = c.primary;
    // Has to be set before Init below, so that the network already finds no ad when it starts.
    if (!c.loaded) Settings::Set("ads.primary.fillRate", 0);
    if (c.start) {
      if (c.primary) {
        AdsManager::Init();
        world->StepFrames(5);
      } else {
        ASSERT_TRUE(ads.StartSecondary());
      }
    }
    AgentList(0, 3, 30);
    // With the cash at zero before the level loads, afterWin is exactly what the win paid.
    profile->data.playerData.cash = 0;
    Load("TestLevel");
    Win();
    int afterWin = Cash();
    EXPECT_EQ(afterWin, 30 + 3 * 20);

    Screen().GetDoubleReward();
    EXPECT_EQ(sdk::AdScreen::showing(), c.adShows);
    if (c.adShows) {
      EXPECT_EQ(Cash(), afterWin);  // not at the tap
      EXPECT_TRUE(Shown("Double"));
      ASSERT_TRUE(ads.WaitForAdToClose());
    } else {
      // Five seconds' worth of frames at 60 per second give a late payment time to show up before
      // the cash is checked.
      world->StepFrames(300);
    }
    EXPECT_EQ(Cash(), afterWin + (c.pays ? 90 : 0));
    EXPECT_EQ(Shown("Double"), !c.pays);
    // The panel shows the total of both payments, 90 + 90 = 180, while the cash grows by the
    // second 90 only.
    EXPECT_EQ(TextOf("HUD/WinPanel/Cash"), c.pays ? "+180" : "+90");
    EXPECT_EQ(SavedCash(), afterWin + (c.pays ? 90 : 0));
    EXPECT_EQ(Screen().doubleRewardPaid(), c.pays);

    // One payment per win, whatever further reward calls come in.
    if (c.pays) {
      Screen().GetDoubleReward();
      // The result is ignored because a second ad may or may not open; either way the cash has to
      // stay at afterWin + 90.
      ads.WaitForAdToClose();
      EXPECT_EQ(Cash(), afterWin + 90);
    }
    // Undoes the zero fill rate of the no-ad case so that it does not carry over into what runs
    // next.
    Settings::Set("ads.primary.fillRate", 1);
  }
}

TEST_F(ResultScreenTest, TheLosePanelShowsTheEnemyCountOrTheFarmsChips) {
  // Level 2, 4 enemies and reward 90 are all different, so "+4" can only come from the enemy
  // count.
  AgentList(2, 4, 90);
  Load("TestLevel");
  Lose();
  EXPECT_EQ(TextOf("HUD/LosePanel/Cash"), "+4");
  EXPECT_FALSE(Shown("WinPanel"));
  EXPECT_EQ(log->Count("Analytics event: Offline loose"), 1);

  Load("Chip_farming");
  world->StepFrames(1);
  ASSERT_TRUE(AgentFarmChipMode::Instance);
  AgentFarmChipMode::Instance->reward = 57;
  // Clears what the first loss paid, so the 57 checked below is the farm's chips alone.
  profile->data.playerData.cash = 0;
  // No frame is stepped after this hit: the panel, its text and the payment must all be in place
  // when TakeDamage returns.
  Health()->TakeDamage(1e9f);
  EXPECT_TRUE(Shown("LosePanel"));
  EXPECT_EQ(TextOf("HUD/LosePanel/Cash"), "+57");
  EXPECT_EQ(Cash(), 57);
  EXPECT_FALSE(Shown("WinPanel"));
}

TEST_F(ResultScreenTest, NextLevelAndRestartPlayTheFirstMissionNotPassed) {
  struct Case {
    const char* name;
    int faction;
    bool win;
    bool next;  // NextLevel, else Restart
    std::string event, scene;
  };
  // Both buttons pick the first mission not yet passed. After a loss that is still mission 0 on
  // TestLevel; after a win it is mission 1, on TestBoss for Agents and TestFarm for Vorlin.
  const Case cases[] = {{"next level after a loss: the same mission", 0, false, true, "Next level in offline mode",
                         "TestLevel"},
                        {"restart after a win: the next one", 0, true, false, "Restart level in offline mode",
                         "TestBoss"},
                        {"Vorlin next level after a win", 1, true, true, "Next level in offline mode", "TestFarm"}};
  ASSERT_TRUE(ads.StartPrimary(false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile->data.currentFraction = c.faction;
    // Both lists are built anew for each case, because a win marks mission 0 as passed and would
    // shift the next case by one.
    AgentList(0, 3, 30);
    VorlinList(3, 30);
    Load("TestLevel");
    if (c.win) {
      Win();
    } else {
      Lose();
    }
    ads.Skip(100);  // past the interstitial gap
    log->Clear();
    if (c.next) {
      Screen().NextLevel();
    } else {
      Screen().Restart();
    }
    EXPECT_EQ(log->Count("Analytics event: " + c.event), 1);  // at the tap, before the ad
    EXPECT_TRUE(sdk::AdScreen::showing());
    // Half a second under the open ad shows that the scene change waits for the ad to close.
    world->StepFrames(30);
    EXPECT_EQ(world->activeScene().name, "TestLevel");
    ASSERT_TRUE(ads.WaitForAdToClose());
    EXPECT_EQ(world->activeScene().name, c.scene);
    EXPECT_EQ(world->timeScale(), 1);
  }
}

TEST_F(ResultScreenTest, WithEveryMissionPassedNextLevelGoesBackToTheMenu) {
  AgentList(0, 3, 30);
  Load("TestLevel");
  Win();
  // The win passes mission 0 only; the second of the two missions is marked here, which leaves
  // none to start.
  for (auto& m : *profile->data.agentMissionData) m.passed = true;
  Screen().NextLevel();  // no ad network: at once
  world->StepFrames(1);
  EXPECT_EQ(world->activeScene().name, "Main");
  EXPECT_TRUE(log->Contains(">>> Every Agent mission is passed (level 2 of 2): there is no mission to start",
                            LogLevel::Warning));
}

TEST_F(ResultScreenTest, PauseStopsGameTimeAndMainMenuRestartsItInItsCallback) {
  struct Case {
    const char* name;
    bool adShows;
  };
  for (Case c : {Case{"primary interstitial", true}, Case{"no ad to show", false}}) {
    SCOPED_TRACE(c.name);
    GameStartHooks::NewLaunch();
    ads.Configure();
    // Without this start no network runs after NewLaunch, so MainMenu goes straight to its
    // callback.
    if (c.adShows) ASSERT_TRUE(ads.StartPrimary(false));
    AgentList(0, 3, 30);
    Load("TestLevel");
    world->StepSeconds(1);

    Screen().Pause();
    EXPECT_EQ(world->timeScale(), 0);
    EXPECT_TRUE(Shown("PausePanel"));
    Screen().UnPause();
    EXPECT_EQ(world->timeScale(), 1);
    EXPECT_FALSE(Shown("PausePanel"));

    // Paused again so that the menu is left from a stopped game, the state in which a player
    // reaches this button.
    Screen().Pause();
    log->Clear();
    Screen().MainMenu();
    EXPECT_EQ(log->Count("Analytics event: Main menu in offline mode"), 1);
    EXPECT_EQ(sdk::AdScreen::showing(), c.adShows);
    if (c.adShows) {
      world->StepFrames(30);
      EXPECT_EQ(world->timeScale(), 0);  // the ad does not unpause
      EXPECT_EQ(world->activeScene().name, "TestLevel");
      ASSERT_TRUE(ads.WaitForAdToClose());
    } else {
      EXPECT_EQ(world->timeScale(), 1);  // set in the callback, with the load request
      // The load request takes effect on the next frame, whereas the time scale was already back
      // before it.
      world->StepFrames(1);
    }
    EXPECT_EQ(world->timeScale(), 1);
    EXPECT_EQ(world->activeScene().name, "Main");
  }
}

TEST_F(ResultScreenTest, RestartChipFarmReloadsTheFarmAtOnce) {
  // A running network makes the missing ad below meaningful: an ad could have been shown, but this
  // button does not ask for one.
  ASSERT_TRUE(ads.StartPrimary(false));
  Load("Chip_farming");
  world->StepSeconds(2.1f);
  Health()->TakeDamage(1e9f);
  // The scene has the same name before and after the restart, so only a changed handle proves that
  // it was loaded again.
  int farm = world->activeScene().handle;
  log->Clear();
  Screen().RestartChipFarm();
  EXPECT_FALSE(sdk::AdScreen::showing());
  world->StepFrames(1);
  EXPECT_EQ(world->activeScene().name, "Chip_farming");
  EXPECT_NE(world->activeScene().handle, farm);
  EXPECT_FALSE(log->Contains("Analytics event:"));
  EXPECT_FALSE(Shown("LosePanel"));
}

}  // namespace
