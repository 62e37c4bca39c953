// The menu's campaign templates as the game ships them: their maps are scenes
// of the build list, and the Agents' gift panel shows the rebuild's coins and
// closes with its button.

#include <gtest/gtest.h>

#include "campaign/AgentLevelManager.h"
#include "campaign/VorlinLevelManager.h"
#include "core/Player.h"
#include "engine/Resources.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "tests/core/CoreFixture.h"

using namespace engine;

namespace {

// Checks the campaign managers that the menu spawns from templates, and the character creator's
// way back. The fixture loads the build's scene list and spawns the Player first, because the
// first test dereferences Player::instance at once. That test seeds the profile, spawns one
// manager after the other and reads what each wrote back into the same profile.
class MenuTemplatesTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // A fatal assertion inside a helper ends only the helper; the wrapper makes it end the set-up
    // too.
    ASSERT_NO_FATAL_FAILURE(UseBuildScenes());
    Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]}])");
  }
  bool InBuild(const std::string& scene) const { return world->BuildIndexOf(scene) >= 0; }
};

TEST_F(MenuTemplatesTest, TheCampaignsUseMapsOfTheBuildAndTheGiftPanelCloses) {
  Player& p = *Player::instance;
  for (int i = 0; i < 20; ++i) p.data.agentMissionData->push_back({"Map_Canyon", i, 3, 30, i < 12, false, false});
  Instantiate(Resources::Load("Menu/AgentLevelManager"), Vector3(0), math::Identity());
  world->StepFrames(1);

  EXPECT_EQ(p.data.playerData.cash, 840);
  AgentLevelManager* agents = world->FindObjectOfType<AgentLevelManager>();
  ASSERT_TRUE(agents);
  Ref<GameObject> gift = agents->giftPanel;
  ASSERT_TRUE(gift && gift->activeInHierarchy());
  EXPECT_EQ(agents->reward->text, "840");
  EXPECT_EQ(agents->level->text, "0");
  gift->transform()->Find("Window/CollectButton")->gameObject()->GetComponent<Button>()->Click();
  world->StepSeconds(0.5f);
  EXPECT_FALSE(gift->activeInHierarchy());

  // The 20 seeded entries have given way to a full list. Entry 10 is on the boss map, as in a list
  // where every tenth mission after the first is a boss.
  ASSERT_EQ(p.data.agentMissionData->size(), 5000u);
  for (const auto& m : *p.data.agentMissionData) ASSERT_TRUE(InBuild(m.mapName)) << m.mapName;
  EXPECT_EQ((*p.data.agentMissionData)[10].mapName, "Map_BossArena");

  // The Vorlin rebuild then reloads the menu.
  Instantiate(Resources::Load("Menu/VorlinLevelManager"), Vector3(0), math::Identity());
  // p is still read after the reload, so the Player has to outlive the change of scene.
  world->StepFrames(2);
  EXPECT_EQ(world->activeScene().name, "Main");
  ASSERT_EQ(p.data.vorlinMissionData->size(), 5000u);
  for (const auto& m : *p.data.vorlinMissionData) ASSERT_TRUE(InBuild(m.mapName)) << m.mapName;
}

TEST_F(MenuTemplatesTest, TheCharacterCreatorLeadsBackToTheMenu) {
  ASSERT_TRUE(world->LoadSceneImmediate("CharCreator"));
  world->StepFrames(1);
  GameObject* back = world->Find("CreatorCanvas/Window/BackButton");
  ASSERT_TRUE(back);
  back->GetComponent<Button>()->Click();
  world->StepFrames(1);
  EXPECT_EQ(world->activeScene().name, "Main");
  // The log is not cleared in this test, so warnings from the set-up, the creator and the menu all
  // count.
  for (const auto& e : log->Entries()) EXPECT_NE(e.level, LogLevel::Warning) << e.text;
}

}  // namespace
