// The Agent menu's services: the rate-us ask from the second launch on, and
// the open-world entry behind an interstitial with its nickname check.
#include "ads/StartHooks.h"
#include "menus/SetNicknamePopup.h"
#include "tests/menus/MenuSceneWorld.h"

namespace {

// Gives the tests a saved nickname and a fresh launch state, so the open-world entry isn't held up
// unless a test changes that.
class AgentMenuTest : public MenuSceneWorld {
 protected:
  void SetUp() override {
    MenuSceneWorld::SetUp();
    GameStartHooks::NewLaunch();  // no ad network started: a break runs its continuation at once
    profile->data.playerOnlineData.Nickname = "Neo";
  }
  void SpawnWithRateUs() {
    // The second argument is pasted into the menu's JSON and so begins with a comma. The panel
    // starts inactive, and the step lets the menu decide whether to show it.
    SpawnMenu("", R"(, "Rateuspanel": "Rate")", R"({"name": "Rate", "components": [
                 {"type": "RateUsPanel", "panel": "Rate/Panel"}], "children": [{"name": "Panel", "active": false}]})");
    world->Step(1.f / 60);
  }
};

TEST_F(AgentMenuTest, TheRateUsPanelIsAskedForFromTheSecondLaunchOn) {
  struct Case {
    int launches;
    bool rated;
    bool shown;
  };
  // The first launch is too early, later ones ask again while unrated, and a given rating stops
  // the asking even at launch 7.
  for (Case c : {Case{1, false, false}, Case{2, false, true}, Case{7, false, true}, Case{7, true, false}}) {
    profile->data.gameOpenCounter = c.launches;
    profile->data.playerData.isRated = c.rated;
    SpawnWithRateUs();
    EXPECT_EQ(Active("Rate/Panel"), c.shown) << c.launches << (c.rated ? " rated" : "");
    // The menu and its panel are removed so that the next case spawns them afresh with its own
    // counter.
    Remove({"Canvas", "Menu", "AgentMenu", "Rate"});
  }
}

TEST_F(AgentMenuTest, TheOpenWorldEntryLogsItsEventAndShowsTheConnectingLine) {
  SpawnMenu();
  world->StepFrames(30);
  // The entry button is checked as usable with the connection up; the join below then locks it, so
  // it can't be pressed twice.
  AgentMenuManager::instance->SetConnectionStatus(true);
  EXPECT_EQ(TextAt("Canvas/Status"), "");
  EXPECT_TRUE(Get<engine::Button>("Canvas/Online")->IsInteractable());
  AgentMenuManager::instance->TryJoinOpenWorld();
  EXPECT_TRUE(Logged("Analytics event: START ONLINE MODE"));
  EXPECT_TRUE(Logged("GOOPENWORLD!"));
  EXPECT_EQ(TextAt("Canvas/Status"), "CONNECTING TO SERVER...");
  EXPECT_FALSE(Get<engine::Button>("Canvas/Online")->IsInteractable());
}

TEST_F(AgentMenuTest, AnEmptyNicknameBlocksTheEntryOnlyWhenTheMenuAsksForOne) {
  // A single space stands for an empty name here, so the strict check must look beyond the length.
  profile->data.playerOnlineData.Nickname = " ";
  SpawnMenu();
  world->StepFrames(30);
  EXPECT_TRUE(AgentMenuManager::instance->IsNicknameValidForOnline()) << "not required by default";
  // The default menu goes first, and the step completes its removal before the strict one is
  // spawned.
  engine::Destroy(world->Find("AgentMenu"));
  world->Step(1.f / 60);

  Spawn(R"([{"name": "StrictMenu", "components": [{"type": "AgentMenuManager", "requiredNonEmptyNickname": true}]}])");
  world->Step(1.f / 60);
  auto* strict = Get<AgentMenuManager>("StrictMenu");
  strict->popupSetNickname = Get<SetNicknamePopup>("Canvas/Nickname");
  // Hidden beforehand, so that a showing popup at the end can only come from the refused entry.
  Get<UIPopups::BasePopupUI>("Canvas/Nickname")->ShowInstant(false);
  strict->TryJoinOpenWorld();
  EXPECT_FALSE(Logged("START ONLINE MODE"));
  EXPECT_FALSE(Logged("GOOPENWORLD!"));
  // The popup gets some frames to appear before it is checked.
  world->StepFrames(20);
  EXPECT_TRUE(Get<UIPopups::BasePopupUI>("Canvas/Nickname")->IsShowing);
}

}  // namespace
