// Every coin the game pays, and every counter it adds to, stops at the top of
// the int range: a balance at or next to the largest value ends there after
// any gain, never wrapped round to a negative one (the sanitizer build aborts
// on a signed overflow, so this table also runs there).

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "ads/IPInfo.h"
#include "ads/RewardButton.h"
#include "campaign/AgentLevelManager.h"
#include "campaign/VorlinLevelManager.h"
#include "menus/AgentShop.h"
#include "menus/GiftManager.h"
#include "menus/PromoCodeManager.h"
#include "menus/VorlinPass.h"
#include "tests/campaign/CampaignWorld.h"

namespace {

// Runs paying and counting paths from a value at or near INT_MAX and checks the profile for
// INT_MAX; balances are read back from disk as well. The fixture adds a farm scene to the campaign
// world, and its helpers prepare missions, a level manager, a running level or a single component.
// Each test holds a table of lambdas built on those helpers, and its loop loads "Main", sets the
// starting values, runs one lambda and checks. The starting values go in after the load, so a row
// doesn't depend on the balance an earlier one left.
class CappedGainsTest : public CampaignWorld {
 protected:
  void SetUp() override {
    CampaignWorld::SetUp();
    WriteAsset("scenes/Chip_farming.json", FarmScene());
    world->SetBuildScenes({"Main", "TestLevel", "TestBoss", "TestFarm", "Chip_farming"});
  }

  // Agent missions on TestLevel, the first `passed` of them passed.
  void Missions(int count, int passed, int enemies = 3) {
    // Both factions get the same list, so a row can start either level manager. Missions(20, 12)
    // marks indices 0 to 11 as passed and leaves 12 to 19 open.
    std::vector<AgentMissionData> agent;
    std::vector<VorlinMissionData> vorlin;
    for (int i = 0; i < count; ++i) {
      agent.push_back({"TestLevel", i, enemies, 30, i < passed, false, false});
      vorlin.push_back({"TestLevel", i, enemies, 30, i < passed, false});
    }
    AgentMissions(agent);
    VorlinMissions(vorlin);
  }
  // The component is named twice, as the template argument for the lookup and as `type` for the
  // JSON; the two must agree. `count` becomes survivalLvlCount and is independent of how many
  // missions exist.
  template <class Manager>
  Manager* Campaign(const char* type, int count) {
    Spawn(std::string(R"([{"name": "Campaign", "components": [{"type": ")") + type +
          R"(", "survivalMapNames": ["TestLevel"], "bossMapNames": ["TestBoss"], "survivalLvlCount": )" +
          std::to_string(count) + "}]}]");
    return world->FindObjectOfType<Manager>();
  }
  // The level started and its first wave out.
  void Play(const std::string& scene) {
    Load(scene);
    world->StepSeconds(2.1f);
  }
  // A frame is stepped between the spawn and the lookup, so the component has already run one
  // frame when a row calls it.
  template <class T>
  T* SpawnOne(const std::string& json) {
    Spawn("[" + json + "]");
    world->StepFrames(1);
    return world->FindObjectOfType<T>();
  }
  // Balance of the current pass of the outer loop. The lambdas reach it through the fixture, for a
  // row that has to set the balance again halfway.
  int gainFrom = 0;
};

TEST_F(CappedGainsTest, EveryGainStopsAtTheLargestBalance) {
  struct Gain {
    const char* name;
    std::function<void()> pay;
  };
  const std::vector<Gain> gains = {
      {"start coin of an Agent level",
       [&] {
         Missions(3, 0);
         Campaign<AgentLevelManager>("AgentLevelManager", 3)->StartSurvivalLevel();  // no ad network: at once
       }},
      {"start coin of a Vorlin level",
       [&] {
         Missions(3, 0);
         Campaign<VorlinLevelManager>("VorlinLevelManager", 3)->StartSurvivalLevel();
       }},
      {"start coin of the chip farm",
       [&] {
         Missions(3, 0);
         Campaign<AgentLevelManager>("AgentLevelManager", 3)->StartChipFarm();
       }},
      {"kill",
       [&] {
         Missions(1, 0, 4);  // waves of 1, 1 and 2: the first kill wins nothing
         Play("TestLevel");
         ASSERT_EQ(KillAll(), 1);
       }},
      {"win",
       [&] {
         // With the default 3 enemies one KillAll is enough to win, as the panel check confirms;
         // the 4 of the row above are not.
         Missions(1, 0);
         Play("TestLevel");
         KillAll();
         ASSERT_TRUE(Shown("WinPanel"));
       }},
      {"loss",
       [&] {
         Missions(1, 0);
         Play("TestLevel");
         Health()->TakeDamage(1e9f);
         ASSERT_TRUE(Shown("LosePanel"));
       }},
      {"farm",
       [&] {
         Play("TestFarm");
         // Nothing has been earned on the farm yet, so the reward is set by hand; the death that
         // follows pays it out.
         AgentFarmChipMode::Instance->reward = 1000;
         Health()->TakeDamage(1e9f);
       }},
      {"double reward",
       [&] {
         Missions(1, 0);
         Play("TestLevel");
         KillAll();
         // The kills and the win have already raised the balance to the cap. Setting it back means
         // the doubled reward itself has to close the gap from INT_MAX - 1.
         profile->data.playerData.cash = gainFrom;
         // A static flag that outlives the row, so it is switched back on after the call for the
         // rows that follow.
         IPInfo::CanShowPrimary = false;
         GamePlayViewController::Instance->GetDoubleReward();  // no rewarded ad loaded: paid at once
         IPInfo::CanShowPrimary = true;
       }},
      {"rebuild gift",
       [&] {
         // No call pays here: the gift comes from the manager starting up with 12 missions already
         // passed, hence the frame after the spawn.
         Missions(20, 12);
         Campaign<AgentLevelManager>("AgentLevelManager", 40);
         world->StepFrames(1);
       }},
      {"reward button", [] { RewardButton::GiveReward(); }},
      {"promo code",
       [&] {
         SpawnOne<PromoCodeManager>(R"({"name": "Promo", "components": [{"type": "PromoCodeManager",
           "valueToClean": "ABC", "validPromoCodes": [{"validPromoCode": "ABC", "amount": 500}]}]})")
             ->IsValidPromoCode("ABC");
       }},
      {"link gift",
       [&] {
         SpawnOne<GiftManager>(R"({"name": "Gifts", "components": [{"type": "GiftManager",
           "links": [{"link": "https://example.org/gift", "reward": 300, "isActive": true}]}]})")
             ->OpenLink(0);
       }},
      {"pass coins",
       [&] {
         *profile->data.vorlinPassData = std::vector<VorlinPassData>(1);
         // The tile's ItemID 0 refers to the single pass record made above, and the global object
         // is spawned before the tile that pays.
         SpawnOne<VorlinPassGlobal>(R"({"name": "Pass", "components": [{"type": "VorlinPassGlobal"}]})");
         SpawnOne<VorlinPassItem>(R"({"name": "Tile", "components": [{"type": "VorlinPassItem", "ItemID": 0,
           "itemType": 1, "quantity": 700}]})")
             ->GetSimpleItem();
       }},
  };
  // Starting one below the cap shows that the gain is really paid, since the balance must still
  // move by 1; starting on the cap shows that it doesn't wrap.
  for (int from : {INT_MAX - 1, INT_MAX}) {
    for (const Gain& gain : gains) {
      SCOPED_TRACE(std::string(gain.name) + " from " + std::to_string(from));
      Load("Main");
      gainFrom = from;
      profile->data.playerData.cash = from;
      gain.pay();
      world->StepFrames(1);
      EXPECT_EQ(Cash(), INT_MAX);
      // The flush pushes any pending save out first, so the read below sees the balance after the
      // gain.
      SaveManager::Flush();
      EXPECT_EQ(SaveManager::LoadData().playerData.cash, INT_MAX);
    }
  }
}

TEST_F(CappedGainsTest, EveryCounterStopsAtItsLargestValue) {
  struct Count {
    const char* name;
    std::function<void()> add;
    std::function<int()> value;
  };
  const std::vector<Count> counts = {
      {"launches", [&] { profile->GameOpenCounter(); }, [&] { return profile->data.gameOpenCounter; }},
      {"pass experience of a kill",
       [&] {
         // As in the kill row above, 4 enemies keep the first wave from ending the level.
         Missions(1, 0, 4);
         Play("TestLevel");
         KillAll();
       },
       [&] { return profile->data.playerData.experienceCurrent; }},
      {"farm reward of a kill",
       [&] {
         Play("TestFarm");
         AgentFarmChipMode::Instance->reward = INT_MAX;
         // Any positive enemy reward added to INT_MAX would overflow, so 29 is enough. The reader
         // below returns 0 if the farm is gone, which fails the check instead of dereferencing
         // null.
         for (EnemyAIHealth* e : LivingEnemies()) e->GetComponent<EnemyAI>()->reward = 29;
         KillAll();
       },
       [&] { return AgentFarmChipMode::Instance ? AgentFarmChipMode::Instance->reward : 0; }},
      {"upgrade level",
       [&] {
         profile->data.AgentData->front().Level = INT_MAX;
         auto* showcase = SpawnOne<AgentShowCase>(R"({"name": "Hero", "components": [{"type": "AgentShowCase",
           "playerName": "Hero"}]})");
         auto* upgrade = SpawnOne<AgentUpgradeView>(R"({"name": "Upgrade", "components": [
           {"type": "AgentUpgradeView"}]})");
         upgrade->Init(showcase);
         upgrade->UpgradeAgent();
       },
       [&] { return profile->data.AgentData->front().Level; }},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.name);
    Load("Main");
    // Set for every row, though only the launch and experience rows read them; the farm and
    // upgrade rows set their own value inside `add`.
    profile->data.playerData.experienceCurrent = INT_MAX;
    profile->data.gameOpenCounter = INT_MAX;
    c.add();
    EXPECT_EQ(c.value(), INT_MAX);
  }
}

}  // namespace
