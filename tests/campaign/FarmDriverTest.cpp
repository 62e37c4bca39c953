// The chip farm: the banner, groups of five with random rewards, the next group
// in the step of the last kill, and the pay at the player's death.

#include <gtest/gtest.h>

#include <set>

#include "tests/campaign/CampaignWorld.h"

class FarmDriverTest : public CampaignWorld {};

TEST_F(FarmDriverTest, GroupsOfFiveWithRandomRewardsPaidAtTheDeath) {
  Load("TestFarm");
  world->StepFrames(1);
  EXPECT_EQ(TextOf("HUD/Banner/LevelText"), "CHIP FARMING");
  EXPECT_TRUE(Health()->isFarm);
  EXPECT_EQ(TextOf("HUD/AgentBar/Value"), "1000/1000");
  world->StepSeconds(1.95f);
  EXPECT_TRUE(LivingEnemies().empty());
  world->StepSeconds(0.1f);

  int expectedReward = 0;
  std::vector<int> seen;
  for (int group = 0; group < 4; ++group) {
    auto enemies = LivingEnemies();
    ASSERT_EQ(enemies.size(), 5u);
    for (EnemyAIHealth* e : enemies) {
      EXPECT_TRUE(e->isFarm);
      int r = e->GetComponent<EnemyAI>()->reward;
      EXPECT_GE(r, 0);
      EXPECT_LT(r, 30);
      seen.push_back(r);
      expectedReward += r;
    }
    KillAll();  // the next group comes in the same step
  }
  EXPECT_EQ(AgentFarmChipMode::Instance->reward, expectedReward);
  EXPECT_GT(std::set<int>(seen.begin(), seen.end()).size(), 5u);  // drawn anew for every enemy
  int before = Cash();
  Health()->TakeDamage(1e9f);
  EXPECT_EQ(Cash(), before + expectedReward);
  EXPECT_TRUE(log->Contains(engine::Cat(">>> Offline loose: +", expectedReward)));
  EXPECT_EQ(Cash(), 20 * 20 + expectedReward);
}

TEST_F(FarmDriverTest, ADeathRightAfterTheStartPaysNothing) {
  profile->data.currentFraction = 1;
  Load("TestFarm");
  world->StepFrames(1);
  ASSERT_TRUE(VorlinFarmChipMode::Instance);
  EXPECT_EQ(TextOf("HUD/VorlinBar/Value"), "1200/1200");
  Health()->TakeDamage(1e9f);
  EXPECT_EQ(Cash(), 0);
  EXPECT_TRUE(log->Contains(">>> Offline loose: +0"));
}
