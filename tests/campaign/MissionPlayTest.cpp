// Offline missions played for real with the game's own scenes and templates:
// the profile is prepared in the save before the first scene loads (a mission
// list as the menu's generator makes it), the map scene is loaded by name as
// the menu does (or through the menu's own start button), the character is
// moved and attacks only through its input source: one that walks toward the
// nearest living enemy and holds the attack in reach, or one that stands
// still; the result screen is left through its buttons.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ads/StartHooks.h"
#include "campaign/AgentLevelSetter.h"
#include "campaign/LevelManagerBase.h"
#include "combat/EnemyAI.h"
#include "combat/EnemyAIHealth.h"
#include "combat/PlayerController.h"
#include "combat/PlayerHealthController.h"
#include "core/BaseInput.h"
#include "core/GameStateMachine.h"
#include "core/Player.h"
#include "core/SaveManager.h"
#include "engine/Application.h"
#include "engine/Random.h"
#include "engine/Text.h"
#include "engine/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "sdk/AdScreen.h"
#include "tests/campaign/TestAds.h"
#include "tests/core/CoreFixture.h"

using namespace engine;

namespace {

// The nearest living enemy and the ground-plane offset to it from the character.
EnemyAIHealth* NearestEnemy(Vector3& out) {
  PlayerController* me = PlayerController::Local.get();
  if (!me) return nullptr;
  Vector3 from = me->transform()->position();
  float best = INFINITY;
  EnemyAIHealth* found = nullptr;
  for (EnemyAIHealth* e : World::Current()->FindObjectsOfType<EnemyAIHealth>()) {
    if (e->isDead || e->currentHealth <= 0) continue;
    Vector3 d = e->transform()->position() - from;
    d.y = 0;
    float m = math::Magnitude(d);
    if (m < best) {
      best = m;
      out = d;
      found = e;
    }
  }
  return found;
}

// The joystick direction that walks the character along the ground offset `to`.
Vector2 Toward(Vector3 to) {
  PlayerController* me = PlayerController::Local.get();
  Transform* cam = me ? me->cameraTransform.get() : nullptr;
  if (!cam) return {0, 0};
  // Solve d = x R + y F on the ground plane for the camera's right R and forward F.
  Vector3 r = cam->right(), f = cam->forward();
  float det = r.x * f.z - f.x * r.z;
  if (std::abs(det) < 1e-6f) return {0, 0};
  float x = (to.x * f.z - f.x * to.z) / det;
  float y = (r.x * to.z - to.x * r.z) / det;
  return math::Normalized(Vector2(x, y));
}

// Walks toward the nearest living enemy; attacks while one is in melee reach.
class HuntingInput : public BaseInput {
 public:
  bool stand = false;  // the losing run: no movement, no attack

  Vector2 MoveVector() const override {
    Vector3 to;
    if (stand || !NearestEnemy(to)) return {0, 0};
    return Toward(to);
  }
  Vector2 LookVector() const override { return {0, 0}; }
  bool JetPackActivate() const override { return false; }
  bool Attack() const override {
    Vector3 to;
    return !stand && NearestEnemy(to) && math::Magnitude(to) <= 1.8f;
  }
  bool ShootActivate() const override { return false; }
};

// A newcomer: walks toward the nearest living enemy and taps attack twice a
// second while one is within 2 m. A melee enemy that comes up to strike it
// waits for there; a shooter, which keeps its distance, it walks right up to.
class NewcomerInput : public BaseInput {
 public:
  Vector2 MoveVector() const override {
    Vector3 to;
    EnemyAIHealth* nearest = NearestEnemy(to);
    if (!nearest) return {0, 0};
    float d = math::Magnitude(to);
    bool waits = nearest->enemyAI ? d <= kBeside : d <= kClose;
    return waits ? Vector2{0, 0} : Toward(to);
  }
  Vector2 LookVector() const override { return {0, 0}; }
  bool JetPackActivate() const override { return false; }
  bool Attack() const override {
    Vector3 to;
    if (!NearestEnemy(to) || math::Magnitude(to) > kBeside) return false;
    return std::fmod(World::Current()->time(), 0.5) < 0.1;
  }
  bool ShootActivate() const override { return false; }

 private:
  static constexpr float kBeside = 2.f;
  static constexpr float kClose = 1.4f;  // bodies a hand apart
};

// The menu's mission list, every ordinary mission on one map.
std::vector<AgentMissionData> GenerateAgentMissions(int count, const std::string& map, const std::string& bossMap) {
  std::vector<AgentMissionData> list;
  for (int i = 0; i < count; ++i) {
    bool boss = i != 0 && i % 10 == 0;
    AgentMissionData m;
    m.mapName = boss ? bossMap : map;
    m.level = i;
    m.enemyCount = LevelManagerBase::GetTotalEnemies(boss ? i + 5 : i);
    m.rewardCash = LevelManagerBase::CalculateReward(i, m.enemyCount) + (boss ? 500 : 0);
    m.isHard = i != 0 && i % 2 == 0;
    m.isBoss = boss;
    list.push_back(m);
  }
  return list;
}

}  // namespace

class MissionPlayTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    GameStartHooks::NewLaunch();
    ASSERT_NO_FATAL_FAILURE(UseBuildScenes());
    input = std::make_shared<HuntingInput>();
  }

  // A profile with two Agents and 5000 missions, the first `passed` of them passed.
  void PrepareSave(int passed, const std::string& map = "Map_Canyon") {
    Data d = Data::FirstStart();
    d.playerData.cash = 1000;
    // The menu's first-run grants have run: the roster below is the one played.
    d.playerData.firstInitAgent = false;
    d.playerData.firstInitVorlin = false;
    AgentData strong;
    strong.name = "Scout";
    strong.visualName = "SCOUT";
    strong.isBuy = true;
    strong.Damage = 300;
    strong.Health = 12000;
    AgentData weak = strong;
    weak.name = "Striker";
    weak.visualName = "STRIKER";
    weak.Health = 1000;
    d.AgentData->push_back(strong);
    d.AgentData->push_back(weak);
    *d.agentMissionData = GenerateAgentMissions(5000, map, "Map_BossArena");
    for (int i = 0; i < passed; ++i) (*d.agentMissionData)[static_cast<size_t>(i)].passed = true;
    ASSERT_TRUE(SaveManager::SaveData(d).Wait());
  }

  void Boot() {
    ASSERT_TRUE(world->LoadSceneImmediate("Main"));
    ASSERT_TRUE(world->StepUntil(
        [] {
          auto* m = Player::instance ? Player::instance->GameStateMachine() : nullptr;
          return m && m->activeState == m->GetState<GameLoopState>();
        },
        120));
  }

  // Loads the next mission's scene by name, as the menu's start button does,
  // and hands the character the test's input source.
  const AgentMissionData& StartNextMission() {
    Player& p = *Player::instance;
    const AgentMissionData& m = (*p.data.agentMissionData)[static_cast<size_t>(p.LastAvailableAgentMission())];
    log->Clear();  // what the menu says is not this road's business
    SceneManager::LoadScene(m.mapName);
    std::string name = m.mapName;
    EXPECT_TRUE(world->StepUntil([&] { return world->activeScene().name == name; }, 10));
    Services::Register<BaseInput>(input);
    return m;
  }

  void TearDown() override {
    GameStartHooks::NewLaunch();
    CoreFixture::TearDown();
  }

  // Taps a button of the scene by its path, as a player does.
  bool Tap(const std::string& path) {
    GameObject* o = world->Find(path);
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b) return false;
    b->Click();
    return true;
  }
  // The result panel's main-menu button (no ad network runs: no ad).
  bool BackInTheMenu(const std::string& panel) {
    if (!Tap("ResultScreen/" + panel + "/Window/MenuButton")) return false;
    return world->StepUntil([&] { return world->activeScene().name == "Main"; }, 10);
  }

  std::vector<std::string> Problems() const {
    std::vector<std::string> out;
    for (const LogEntry& e : log->Entries()) {
      if (e.level == LogLevel::Info) continue;
      if (e.text == "INIT" || e.text.rfind("InOnlineRoom: ", 0) == 0 || e.text.rfind("View.IsMine: ", 0) == 0 ||
          e.text.rfind("ControlledByMe: ", 0) == 0 || e.text.rfind("FIRST INIT FROM ", 0) == 0 ||
          e.text.rfind("SetActive ", 0) == 0)  // the menu's own diagnostics, on the way back
        continue;
      out.push_back(e.text);
    }
    return out;
  }

  std::shared_ptr<HuntingInput> input;
  TestAds ads{world};
};

TEST_F(MissionPlayTest, AMissionIsPlayedThroughItsThreeWavesToAWinAndThenLost) {
  PrepareSave(4);
  Boot();
  Player& p = *Player::instance;
  ASSERT_EQ(p.data.agentMissionData->size(), 5000u);

  // Mission 4: 5 enemies in waves of 1, 1 and 3.
  const AgentMissionData& mission = StartNextMission();
  ASSERT_EQ(mission.level, 4);
  ASSERT_EQ(mission.enemyCount, 5);
  const int reward = mission.rewardCash;
  world->StepFrames(2);
  AgentLevelSetter* driver = AgentLevelSetter::Instance.get();
  ASSERT_TRUE(driver);
  EXPECT_EQ(world->Find("HUD/LevelStartPanel/LevelText")->GetComponent<Text>()->text, "LEVEL 4");
  EXPECT_TRUE(world->Find("HUD/LevelStartPanel"));
  EXPECT_TRUE(world->FindObjectsOfType<EnemyAIHealth>().empty());

  // A wave shows as enemies that appear together in one frame.
  std::vector<int> waveSizes;
  std::set<int> seen;
  bool won = world->StepUntil(
      [&] {
        int fresh = 0;
        for (EnemyAIHealth* e : world->FindObjectsOfType<EnemyAIHealth>()) fresh += seen.insert(e->GetInstanceID()).second;
        if (fresh > 0) waveSizes.push_back(fresh);
        return driver->IsSettled();
      },
      60 * 180);
  engine::Log::Info(Cat(">>> test: the mission was won after ", static_cast<float>(world->time()), " s"));
  ASSERT_TRUE(won);
  EXPECT_EQ(waveSizes, (std::vector<int>{1, 1, 3}));
  PlayerHealthController* health = PlayerController::Local->GetComponent<PlayerHealthController>();
  EXPECT_FALSE(health->isDead);
  EXPECT_LT(health->currentHealth, health->maxHealth);  // the enemies fought back
  EXPECT_TRUE(log->Contains(Cat(">>> Offline win: +", reward)));
  EXPECT_EQ(world->Find("HUD/EnemyCounter")->GetComponent<Text>()->text, "ENEMIES: 0");
  EXPECT_EQ(Problems(), std::vector<std::string>{});
  EXPECT_EQ(world->Find("ResultScreen/WinPanel/Window/Cash")->GetComponent<Text>()->text, Cat("+", reward + 5 * 20));
  ASSERT_TRUE(BackInTheMenu("WinPanel"));

  SaveManager::Flush();
  Data saved = SaveManager::LoadData();
  EXPECT_EQ(saved.playerData.cash, 1000 + reward + 5 * 20);
  EXPECT_EQ(saved.playerData.experienceCurrent, 5);
  EXPECT_TRUE((*saved.agentMissionData)[4].passed);
  EXPECT_FALSE((*saved.agentMissionData)[5].passed);

  // The next mission with the weaker Agent, standing still: lost, the enemy count paid.
  p.data.currentAgent = 1;
  input->stand = true;
  const AgentMissionData& next = StartNextMission();
  ASSERT_EQ(next.level, 5);
  int enemies = next.enemyCount;
  int cashBefore = p.data.playerData.cash;
  ASSERT_TRUE(world->StepUntil([] { return AgentLevelSetter::Instance && AgentLevelSetter::Instance->IsSettled(); },
                               60 * 120));
  EXPECT_TRUE(PlayerController::Local->GetComponent<PlayerHealthController>()->isDead);
  EXPECT_TRUE(log->Contains(Cat(">>> Offline loose: +", enemies)));
  EXPECT_EQ(world->Find("ResultScreen/LosePanel/Window/Cash")->GetComponent<Text>()->text, Cat("+", enemies));
  ASSERT_TRUE(BackInTheMenu("LosePanel"));
  SaveManager::Flush();
  saved = SaveManager::LoadData();
  EXPECT_EQ(saved.playerData.cash, cashBefore + enemies);
  EXPECT_FALSE((*saved.agentMissionData)[5].passed);
}

TEST_F(MissionPlayTest, ABossMissionRunsItsIntroAndEndsWhenTheBossDies) {
  PrepareSave(10);
  Boot();
  const AgentMissionData& mission = StartNextMission();
  ASSERT_TRUE(mission.isBoss);
  ASSERT_EQ(mission.mapName, "Map_BossArena");
  int reward = mission.rewardCash;
  EXPECT_EQ(reward, 650);
  world->StepFrames(2);
  EnemyAI* boss = world->FindObjectOfType<EnemyAI>();
  ASSERT_TRUE(boss);
  Ref<EnemyAI> bossRef = boss;
  EXPECT_FALSE(boss->isInit);
  EXPECT_TRUE(world->Find("BossIntro"));
  EXPECT_EQ(world->Find("HUD/BossBanner/BossName")->GetComponent<Text>()->text, "IRON WARLORD");
  EXPECT_EQ(world->Find("HUD/BossBanner/UserName")->GetComponent<Text>()->text, "SCOUT");
  EXPECT_FALSE(world->Find("HUD/EnemyCounter"));
  Vector3 bossStart = boss->transform()->position();

  // The intro holds the boss; its animation ends it after three seconds.
  world->StepSeconds(2.5f);
  EXPECT_FALSE(boss->isInit);
  EXPECT_EQ(boss->transform()->position(), bossStart);
  world->StepSeconds(0.6f);
  EXPECT_TRUE(boss->isInit);
  EXPECT_FALSE(world->Find("BossIntro"));
  EXPECT_TRUE(world->Find("HUD/EnemyCounter"));

  ASSERT_TRUE(world->StepUntil([] { return AgentLevelSetter::Instance->IsSettled(); }, 60 * 180));
  engine::Log::Info(Cat(">>> test: the boss fell after ", static_cast<float>(world->time()), " s"));
  EXPECT_TRUE(bossRef->isDead);
  EXPECT_TRUE(log->Contains(Cat(">>> Offline win: +", reward)));
  EXPECT_EQ(world->Find("HUD/EnemyCounter")->GetComponent<Text>()->text, "ENEMIES: 0");
  EXPECT_EQ(Problems(), std::vector<std::string>{});
  EXPECT_EQ(world->Find("ResultScreen/WinPanel/Window/Cash")->GetComponent<Text>()->text, Cat("+", reward + 10 * 20));
  ASSERT_TRUE(BackInTheMenu("WinPanel"));
  SaveManager::Flush();
  Data saved = SaveManager::LoadData();
  EXPECT_EQ(saved.playerData.cash, 1000 + reward + 20);
  EXPECT_TRUE((*saved.agentMissionData)[10].passed);
}

TEST_F(MissionPlayTest, EveryMapAndTheChipFarmStartCleanlyForBothFactions) {
  struct Case {
    std::string scene;
    int faction;
    int firstGroup;
  };
  const Case cases[] = {{"Map_Canyon", 0, 3},  {"Map_Harbor", 0, 3},  {"Map_Foundry", 0, 3},
                        {"Map_Canyon", 1, 3},  {"Map_Harbor", 1, 3},  {"Map_Foundry", 1, 3},
                        {"Chip_farming", 0, 5}, {"Chip_farming", 1, 5}};
  PrepareSave(0);
  Boot();
  Player& p = *Player::instance;
  VorlinData beast;
  beast.name = "Drone";
  beast.Health = 5000;
  p.data.VorlinData->push_back(beast);
  ASSERT_EQ(p.data.vorlinMissionData->size(), 5000u);  // built by the menu; the first has 3 enemies
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene + (c.faction ? " Vorlin" : " Agents"));
    log->Clear();
    p.data.currentFraction = c.faction;
    SceneManager::LoadScene(c.scene);
    ASSERT_TRUE(world->StepUntil([&] { return world->activeScene().name == c.scene; }, 10));
    Services::Register<BaseInput>(input);
    input->stand = true;
    world->StepSeconds(2.1f);
    ASSERT_TRUE(PlayerController::Local);
    EXPECT_EQ(PlayerController::Local->gameObject()->name, c.faction ? "Drone" : "Scout");
    EXPECT_EQ(static_cast<int>(world->FindObjectsOfType<EnemyAIHealth>().size()), c.firstGroup);
    // They come for the character over the level's mesh.
    world->StepSeconds(1);
    for (EnemyAIHealth* e : world->FindObjectsOfType<EnemyAIHealth>()) {
      auto* agent = e->GetComponent<NavMeshAgent>();
      ASSERT_TRUE(agent);
      EXPECT_TRUE(agent->isOnNavMesh());
    }
    EXPECT_EQ(Problems(), std::vector<std::string>{});
  }
}

// The road a player takes: the menu's start button behind an interstitial, the
// mission won, and the win panel's next-level button behind another
// interstitial, which loads the next mission's map.
TEST_F(MissionPlayTest, AWinThenNextLevelThroughTheInterstitialLoadsTheNextMissionsMap) {
  PrepareSave(4);
  ads.Configure();
  Boot();
  ASSERT_TRUE(ads.StartPrimary(false));
  Player& p = *Player::instance;
  ASSERT_EQ(p.data.agentMissionData->size(), 5000u);
  (*p.data.agentMissionData)[5].mapName = "Map_Harbor";
  int cash = p.data.playerData.cash;

  ASSERT_TRUE(Tap("AgentLevelManager/Card/PlayButton"));
  EXPECT_TRUE(sdk::AdScreen::showing());
  ASSERT_TRUE(ads.WaitForAdToClose());
  ASSERT_TRUE(world->StepUntil([&] { return world->activeScene().name == "Map_Canyon"; }, 10));
  Services::Register<BaseInput>(input);  // in place of the scene's on-screen controls
  EXPECT_EQ(p.data.playerData.cash, cash + 1);
  ASSERT_TRUE(world->StepUntil([] { return AgentLevelSetter::Instance && AgentLevelSetter::Instance->IsSettled(); },
                               60 * 180));
  ASSERT_TRUE(world->Find("ResultScreen/WinPanel"));
  EXPECT_TRUE((*p.data.agentMissionData)[4].passed);

  ads.Skip(100);  // the next break is due
  log->Clear();
  ASSERT_TRUE(Tap("ResultScreen/WinPanel/Window/NextButton"));
  EXPECT_TRUE(log->Contains("Analytics event: Next level in offline mode"));
  EXPECT_TRUE(sdk::AdScreen::showing());
  world->StepFrames(30);
  EXPECT_EQ(world->activeScene().name, "Map_Canyon");
  ASSERT_TRUE(ads.WaitForAdToClose());
  ASSERT_TRUE(world->StepUntil([&] { return world->activeScene().name == "Map_Harbor"; }, 10));
  world->StepFrames(2);
  EXPECT_EQ(world->Find("HUD/LevelStartPanel/LevelText")->GetComponent<Text>()->text, "LEVEL 5");
}

// The first mission with the starter character, played by a newcomer who walks
// up to the enemies and taps attack once they stand beside it, on ten seeds.
TEST_F(MissionPlayTest, ANewcomerWinsTheFirstMissionWithTheStarterCharacter) {
  Boot();  // a first run: the menu grants the starter and builds the missions
  Player& p = *Player::instance;
  ASSERT_EQ(p.data.AgentData->size(), 1u);
  const AgentData starter = p.data.AgentData->front();
  auto newcomer = std::make_shared<NewcomerInput>();
  int wins = 0;
  for (int seed = 1; seed <= 10; ++seed) {
    (*p.data.agentMissionData)[0].passed = false;
    Random::InitState(static_cast<unsigned>(seed));
    const AgentMissionData& mission = StartNextMission();
    ASSERT_EQ(mission.level, 0);
    Services::Register<BaseInput>(newcomer);
    ASSERT_TRUE(world->StepUntil(
        [] { return AgentLevelSetter::Instance && AgentLevelSetter::Instance->IsSettled(); }, 60 * 300));
    wins += !PlayerController::Local->GetComponent<PlayerHealthController>()->isDead;
    SceneManager::LoadScene("Main");  // as the result screen's menu button does
    ASSERT_TRUE(world->StepUntil([&] { return world->activeScene().name == "Main"; }, 10));
  }
  std::printf("The newcomer won the first mission on %d of 10 seeds with %s (damage %g, health %g)\n", wins,
              starter.visualName.c_str(), starter.Damage, starter.Health);
  EXPECT_GE(wins, 9);
}
