// The level driver: the wave plan, the banner, waves and the counter, the win
// and the loss with their pay, the single settlement, the boss mission with
// its intro, the Vorlin driver, and the character's placement.

#include <gtest/gtest.h>

#include "campaign/CinematicController.h"
#include "combat/CameraController.h"
#include "engine/anim/Animator.h"
#include "tests/campaign/CampaignWorld.h"

using namespace engine;

// Adds a way to choose which Agent mission is current. The driver plays the first mission that is
// not passed, so the passed flags do the choosing.
class LevelDriverTest : public CampaignWorld {
 protected:
  // One mission to play at level `level` (the ones before it passed).
  void PlayAgent(int level, int enemies, int reward, bool boss = false) {
    // The list holds level + 2 missions, so one always follows the mission under test.
    // PlayAgent(0, ...) gives missions 0 and 1, and a test can check that settling mission 0
    // leaves mission 1 alone.
    std::vector<AgentMissionData> list;
    for (int i = 0; i <= level + 1; ++i) list.push_back({"TestLevel", i, 3, 30, i < level, false, false});
    list[static_cast<size_t>(level)].enemyCount = enemies;
    list[static_cast<size_t>(level)].rewardCash = reward;
    list[static_cast<size_t>(level)].isBoss = boss;
    AgentMissions(list);
  }
  const AgentMissionData& AgentMission(int i) const { return (*profile->data.agentMissionData)[static_cast<size_t>(i)]; }
};

// The first two waves are equal and the third takes the rest. The first wave comes to 30% of the
// count, rounded down: 13 gives 3.9 and so 3, 14 gives 4.2 and so 4. For 10 enemies that leaves 3,
// 3 and 4.
TEST_F(LevelDriverTest, TheWavePlanSplitsInSinglePrecision) {
  struct Case {
    int n;
    std::vector<int> waves;
  };
  const Case cases[] = {{3, {0, 0, 3}}, {4, {1, 1, 2}}, {8, {2, 2, 4}}, {10, {3, 3, 4}}, {20, {6, 6, 8}}};
  for (const Case& c : cases) EXPECT_EQ(LevelSetterBase::GetWaveEnemies(c.n), c.waves) << c.n;
  // The table of the generated counts: a = 0, 1 (4-6), 2 (7-9), 3 (10-13), 4 (14-16), 5 (17-19), 6 (20).
  const int a[] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6};
  // The table starts at three enemies, hence the shift by 3; its 18 entries reach up to 20.
  for (int n = 3; n <= 20; ++n) EXPECT_EQ(LevelSetterBase::GetWaveEnemies(n)[0], a[n - 3]) << n;
}

TEST_F(LevelDriverTest, ThreeEnemiesComeAtOnceAfterTheTwoSecondBanner) {
  PlayAgent(0, 3, 30);
  Load("TestLevel");
  world->StepFrames(1);
  EXPECT_TRUE(Shown("Banner"));
  EXPECT_EQ(TextOf("HUD/Banner/LevelText"), "LEVEL 0");
  EXPECT_FALSE(Shown("Counter"));
  // Together with the frame above this stays just short of two seconds, and the next step of 0.1 s
  // crosses them. The two checks thus pin the banner's length from both sides.
  world->StepSeconds(1.95f);
  EXPECT_TRUE(LivingEnemies().empty());
  world->StepSeconds(0.1f);
  EXPECT_EQ(LivingEnemies().size(), 3u);
  EXPECT_FALSE(Shown("Banner"));
  EXPECT_TRUE(Shown("Counter"));
  EXPECT_EQ(TextOf("HUD/Counter"), "ENEMIES: 3");
  // Waves count from 0. The plan for three enemies is 0, 0, 3, so the two empty waves are passed
  // over and the third is already running.
  EXPECT_EQ(AgentLevelSetter::Instance->CurrentWave, 2);
  // The character stands at the spawn point and names itself on the Agent bar.
  EXPECT_EQ(PlayerController::Local->transform()->position(), Vector3(0, 0, -10));
  EXPECT_EQ(AgentGameplayView::Instance->player.get(), PlayerController::Local.get());
  EXPECT_EQ(TextOf("HUD/AgentBar/Value"), "1000/1000");
  EXPECT_FALSE(VorlinLevelSetter::Instance);
}

namespace {
// Notes the coins of the profile at the moment a log line appears.
class CoinsAtLine final : public engine::LogSink {
 public:
  explicit CoinsAtLine(std::string line) : line_(std::move(line)) {}
  void Write(const engine::LogEntry& entry) override {
    if (entry.text.find(line_) != std::string::npos && Player::instance) coins = Player::instance->data.playerData.cash;
  }
  int coins = -1;

 private:
  std::string line_;
};
}  // namespace

TEST_F(LevelDriverTest, TwentyEnemiesComeSixSixEightAndTheLastKillWinsBeforeItsOwnPay) {
  PlayAgent(3, 20, 540);
  profile->data.playerData.cash = 100;
  auto atWin = std::make_shared<CoinsAtLine>(">>> Offline win: +540");
  engine::Log::AddSink(atWin);
  Load("TestLevel");
  world->StepSeconds(2.1f);
  for (int expected : {6, 6, 8}) {
    ASSERT_EQ(LivingEnemies().size(), static_cast<size_t>(expected));
    EXPECT_EQ(TextOf("HUD/Counter"), Cat("ENEMIES: ", expected));
    auto enemies = LivingEnemies();
    enemies[0]->TakeDamage(1e9f);
    EXPECT_EQ(TextOf("HUD/Counter"), Cat("ENEMIES: ", expected - 1));  // the living of this wave only
    KillAll();  // the next wave comes in the same step
  }
  EXPECT_TRUE(LivingEnemies().empty());
  EXPECT_EQ(TextOf("HUD/Counter"), "ENEMIES: 0");
  EXPECT_TRUE(AgentMission(3).passed);
  EXPECT_EQ(Cash(), 100 + 540 + 20 * 20);
  EXPECT_TRUE(log->Contains(">>> Offline win: +540"));
  EXPECT_LT(IndexOfLine(">>> Offline win: +540"), IndexOfLine("Player is dead.", true));
  // The win pays before the last kill does: 19 kills were paid when it came.
  engine::Log::RemoveSink(atWin);
  EXPECT_EQ(atWin->coins, 100 + 19 * 20 + 540);
  SaveManager::Flush();
  Data saved = SaveManager::LoadData();
  EXPECT_EQ(saved.playerData.cash, 100 + 540 + 20 * 20);
  EXPECT_TRUE((*saved.agentMissionData)[3].passed);
  // The win panel stays until the player leaves it.
  world->StepSeconds(3.1f);
  EXPECT_TRUE(Shown("WinPanel"));
  EXPECT_EQ(world->activeScene().name, "TestLevel");
}

// Four enemies come as 1, 1 and 2, so the character dies with a single enemy on the field. The pay
// is still 4, the count of the whole mission, and not the reward of 90. The mission stays open, so
// the second load plays it again and brings the total to 8.
TEST_F(LevelDriverTest, ALossPaysTheEnemyCountEveryTime) {
  PlayAgent(2, 4, 90);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    Load("TestLevel");
    world->StepSeconds(2.1f);
    Health()->TakeDamage(1e9f);
    EXPECT_EQ(Cash(), 4 * run);
    EXPECT_FALSE(AgentMission(2).passed);
    EXPECT_TRUE(log->Contains(">>> Offline loose: +4"));
  }
}

TEST_F(LevelDriverTest, AMissionSettlesOnce) {
  // A death after the win pays nothing and marks nothing.
  PlayAgent(0, 3, 30);
  Load("TestLevel");
  world->StepSeconds(2.1f);
  KillAll();
  ASSERT_TRUE(AgentMission(0).passed);
  int afterWin = Cash();
  Health()->TakeDamage(1e9f);
  EXPECT_EQ(Cash(), afterWin);
  // After the win mission 1 is the current one, so a loss or win counted twice would land there
  // and not on mission 0.
  EXPECT_FALSE(AgentMission(1).passed);
  EXPECT_TRUE(AgentMission(0).passed);
  EXPECT_TRUE(log->Contains(">>> The mission is settled already: this loss pays nothing"));

  // A last kill after the player's death: the kill pays its 20, the mission nothing more.
  PlayAgent(0, 3, 30);
  // A new list, zero cash and a fresh load make the second half independent of the first, with a
  // driver that has settled nothing yet.
  profile->data.playerData.cash = 0;
  Load("TestLevel");
  world->StepSeconds(2.1f);
  Health()->TakeDamage(1e9f);
  EXPECT_EQ(Cash(), 3);
  KillAll();
  // 3 coins for the loss and 3 kills at 20 make 63. The mission's reward of 30 is missing, because
  // the loss came first.
  EXPECT_EQ(Cash(), 3 + 3 * 20);
  EXPECT_FALSE(AgentMission(0).passed);
  EXPECT_TRUE(log->Contains(">>> The mission is settled already: this win pays nothing"));
}

// With an empty list the level is 0 and there is no mission 0. The character is placed all the
// same, which the call to Health() below depends on, but neither enemies nor pay follow.
TEST_F(LevelDriverTest, AMissionPastTheEndOfTheListIsRefused) {
  AgentMissions({});
  Load("TestLevel");
  world->StepSeconds(3);
  EXPECT_TRUE(log->Contains(">>> The Agent mission 0 is not in the list of 0 missions; nothing is played or paid",
                            LogLevel::Error));
  EXPECT_TRUE(LivingEnemies().empty());
  Health()->TakeDamage(1e9f);
  EXPECT_EQ(Cash(), 0);
}

TEST_F(LevelDriverTest, APauseHoldsTheBanner) {
  PlayAgent(0, 3, 30);
  Load("TestLevel");
  world->StepSeconds(1);
  world->SetTimeScale(0);
  // Five seconds at time scale 0 add nothing to the banner's two. Only 1 s before the pause and
  // 1.05 s after it count.
  world->StepSeconds(5);
  EXPECT_TRUE(Shown("Banner"));
  EXPECT_TRUE(LivingEnemies().empty());
  world->SetTimeScale(1);
  world->StepSeconds(1.05f);
  EXPECT_EQ(LivingEnemies().size(), 3u);
}

TEST_F(LevelDriverTest, TheCharacterFallsBackToTheFirstOrTheDefaultTemplate) {
  PlayAgent(0, 3, 30);
  // The roster holds one entry, so index 4 is out of range and entry 0, Hero, takes over. With the
  // roster cleared further down there is no entry left to fall back on, and the character becomes
  // Scout, which has a template but was never in the roster.
  profile->data.currentAgent = 4;
  Load("TestLevel");
  world->StepFrames(1);
  EXPECT_EQ(PlayerController::Local->gameObject()->name, "Hero");
  EXPECT_TRUE(log->Contains(">>> The selected Agent 4 is not in the roster of 1; the first one plays", LogLevel::Error));

  profile->data.AgentData->clear();
  Load("TestLevel");
  world->StepFrames(1);
  EXPECT_EQ(PlayerController::Local->gameObject()->name, "Scout");
  EXPECT_TRUE(log->Contains(">>> The Agent roster is empty", LogLevel::Error));
}

TEST_F(LevelDriverTest, TheBossMissionRunsItsIntroAndWinsAtTheBossDeath) {
  PlayAgent(10, 15, 800, true);
  Load("TestBoss");
  world->StepFrames(1);
  // No other enemy stands in the scene at this point, so the search can only give Chief.
  EnemyAI* boss = world->FindObjectOfType<EnemyAI>();
  ASSERT_TRUE(boss);
  Component* camera = nullptr;
  // Finds the camera component by its type name on the object that the controller points to. The
  // pointer is kept because the intro must switch this component off and later on again.
  for (auto& c : world->FindObjectOfType<CameraController>()->Camera->gameObject()->components())
    if (c->TypeName() == "Camera") camera = c.get();
  ASSERT_TRUE(camera);

  // No banner; the intro: counter and camera off, names, "Start", the intro objects.
  EXPECT_FALSE(Shown("Banner"));
  EXPECT_FALSE(Shown("Counter"));
  EXPECT_FALSE(camera->enabled());
  EXPECT_EQ(TextOf("HUD/BossBanner/BossName"), "BIG ONE");
  EXPECT_EQ(TextOf("HUD/BossBanner/UserName"), "HERO");
  EXPECT_TRUE(boss->animator->GetBool("Start"));
  EXPECT_TRUE(Shown("Intro"));
  EXPECT_TRUE(Shown("BossBanner"));
  EXPECT_FALSE(boss->isInit);
  // The mission's enemy count is 15, but the boss alone is counted, and its death is enough to
  // win.
  EXPECT_EQ(AgentLevelSetter::Instance->EnemiesAlive, 1);

  // The intro's clip event ends it a second later.
  world->StepSeconds(1.05f);
  EXPECT_FALSE(Shown("Intro"));
  EXPECT_FALSE(Shown("BossBanner"));
  EXPECT_TRUE(boss->isInit);
  EXPECT_FALSE(boss->animator->GetBool("Start"));
  EXPECT_TRUE(camera->enabled());
  EXPECT_TRUE(Shown("Counter"));
  EXPECT_EQ(TextOf("HUD/Counter"), "ENEMIES: ?");  // the scene's own text until the boss dies

  boss->GetComponent<EnemyAIHealth>()->TakeDamage(1e9f);
  EXPECT_EQ(TextOf("HUD/Counter"), "ENEMIES: 0");
  EXPECT_TRUE(AgentMission(10).passed);
  // The mission's 800 and 20 for the one kill; the count of 15 adds nothing.
  EXPECT_EQ(Cash(), 800 + 20);
}

TEST_F(LevelDriverTest, TheVorlinDriverPlaysItsOwnListAndFeedsItsBar) {
  // 1 selects the Vorlin side; the other tests leave the value as it is and get the Agents.
  profile->data.currentFraction = 1;
  VorlinMissions({{"TestLevel", 0, 8, 120, false, false}});
  Load("TestLevel");
  world->StepFrames(1);
  ASSERT_TRUE(VorlinLevelSetter::Instance);
  EXPECT_FALSE(AgentLevelSetter::Instance);
  EXPECT_EQ(PlayerController::Local->gameObject()->name, "Beast");
  EXPECT_EQ(VorlinGameplayView::Instance->player.get(), VorlinLevelSetter::Instance->playerController.get());
  // The comparison above would also hold for two null pointers, so the link is checked on its own.
  EXPECT_TRUE(VorlinGameplayView::Instance->player);
  EXPECT_EQ(TextOf("HUD/VorlinBar/Value"), "1200/1200");
  world->StepSeconds(2.1f);
  // Eight enemies split into 2, 2 and 4. KillAll returns how many stood, so its result checks the
  // wave size as well.
  for (int expected : {2, 2, 4}) {
    ASSERT_EQ(KillAll(), expected);
  }
  EXPECT_TRUE((*profile->data.vorlinMissionData)[0].passed);
  EXPECT_EQ(Cash(), 120 + 8 * 20);
}
