// The faction menus: the object sets of the current faction, the faction
// panel, the switch and its Vorlin lock, the showcases, the coin labels and
// the not-enough-coins panel, the rate-us ask and the open-world entry.
#include "ads/AdsHooks.h"
#include "ads/StartHooks.h"
#include "engine/Application.h"
#include "menus/AgentShop.h"
#include "menus/BankUpdater.h"
#include "menus/FactionMenuLinks.h"
#include "menus/FractionManager.h"
#include "menus/SpringBackRotation.h"
#include "menus/UniverseManager.h"
#include "menus/VorlinMenuManager.h"
#include "menus/VorlinShop.h"
#include "tests/menus/MenuSceneWorld.h"

namespace {

// Each test writes the profile first and calls SpawnFactions afterwards, because the spawned
// objects read the faction and the balance as they start.
class FactionMenuTest : public MenuSceneWorld {
 protected:
  void SetUp() override {
    // The base set-up has to run first, since the nickname below is written through profile, which
    // this class never assigns itself.
    MenuSceneWorld::SetUp();
    GameStartHooks::NewLaunch();  // no ad network runs
    profile->data.playerOnlineData.Nickname = "Neo";
  }

  // Both factions' object sets, their managers, the faction panel with its
  // Vorlin lock, and a coin label per faction.
  void SpawnFactions() {
    // AgentMenu stands at the root, outside the Agents set, so hiding that set does not keep its
    // manager from waking, while VorlinMenu lives inside the Vorlin set. Panel and NoMoney start
    // inactive, so finding them active later proves that a call opened them.
    Spawn(R"([
      {"name": "Agents", "children": [
        {"name": "AgentCoins", "components": [{"type": "Text"}, {"type": "BankUpdater", "bankText": "Agents/AgentCoins"}]}]},
      {"name": "Vorlin", "children": [
        {"name": "VorlinCoins", "components": [{"type": "Text"}, {"type": "BankUpdater", "bankText": "Vorlin/VorlinCoins"}]},
        {"name": "VorlinMenu", "components": [{"type": "VorlinMenuManager", "BankUpdater": ["Vorlin/VorlinCoins"]}]}]},
      {"name": "AgentMenu", "components": [{"type": "AgentMenuManager", "BankUpdater": ["Agents/AgentCoins"],
                                            "notmoneypanel": "NoMoney"}]},
      {"name": "NoMoney", "active": false},
      {"name": "Panel", "active": false, "components": [{"type": "UniverseManager", "fractionManager": "Factions",
          "vorlinFractionOpen": "Panel/Open", "vorlinFractionClose": "Panel/Locked"}],
       "children": [{"name": "Open"}, {"name": "Locked"}]},
      {"name": "Factions", "components": [{"type": "FractionManager", "AgentObjects": ["Agents"],
          "VorlinObjects": ["Vorlin"], "agentMenuManager": "AgentMenu", "vorlinMenuManager": "Vorlin/VorlinMenu",
          "universPanel": "Panel"}]}
    ])");
    // One frame lets the new components do their start-up work, as the tests look at what is shown
    // straight after this helper.
    world->Step(1.f / 60);
  }
  // The first `passed` Agent missions of a list of `count` passed.
  void AgentProgress(int passed, int count = 5000) {
    // The whole list is replaced, so flags from an earlier call are gone. The value of passed must
    // not exceed count, or the loop would index past the end. With passed at 99, missions 0 to 98
    // are set and mission 99 stays open.
    profile->data.agentMissionData->assign(static_cast<size_t>(count), AgentMissionData{});
    for (int i = 0; i < passed; ++i) (*profile->data.agentMissionData)[static_cast<size_t>(i)].passed = true;
  }
  FractionManager* Factions() { return Get<FractionManager>("Factions"); }
};

// Faction 0 shows the Agent set alone, 1 the Vorlin set alone, and 2 shows both together.
TEST_F(FactionMenuTest, OnlyTheCurrentFactionsObjectsShow) {
  struct Case {
    int fraction;
    bool agents, vorlin;
  };
  for (Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}}) {
    profile->data.currentFraction = c.fraction;
    SpawnFactions();
    EXPECT_EQ(Active("Agents"), c.agents) << c.fraction;
    EXPECT_EQ(Active("Vorlin"), c.vorlin) << c.fraction;
    // Objects are looked up by path, so the ones from this pass must go before the next pass
    // spawns others under the same names. The children leave with their parents.
    Remove({"Agents", "Vorlin", "AgentMenu", "NoMoney", "Panel", "Factions"});
  }
}

TEST_F(FactionMenuTest, ThePanelHidesBothSetsAndClosingRestoresTheFactionReadAtStart) {
  profile->data.currentFraction = 1;
  SpawnFactions();
  Factions()->OpenFractionPanel();
  EXPECT_FALSE(Active("Agents") || Active("Vorlin"));
  EXPECT_TRUE(Active("Panel"));
  profile->data.currentFraction = 0;  // changed meanwhile: the stored faction counts
  // If closing read the profile again, the 0 written above would bring back the Agents and both
  // checks below would fail.
  Factions()->CloseFractionPanel();
  EXPECT_TRUE(Active("Vorlin"));
  EXPECT_FALSE(Active("Agents") || Active("Panel"));
}

// The cases sit on both sides of the limit: 99 passed missions leave index 99 open and the choice
// locked, 100 fill indices 0 to 99 and open it.
TEST_F(FactionMenuTest, TheVorlinChoiceOpensOnceAgentMissionsZeroToNinetyNineArePassed) {
  struct Case {
    int passed;
    bool open;
  };
  for (Case c : {Case{0, false}, Case{99, false}, Case{100, true}, Case{250, true}}) {
    AgentProgress(c.passed);
    SpawnFactions();
    Factions()->OpenFractionPanel();
    // Exactly one of the two children may show, so both are checked against the same flag.
    EXPECT_EQ(Active("Panel/Open"), c.open) << c.passed;
    EXPECT_EQ(Active("Panel/Locked"), !c.open) << c.passed;
    Remove({"Agents", "Vorlin", "AgentMenu", "NoMoney", "Panel", "Factions"});
  }
}

TEST_F(FactionMenuTest, ALowLevelOnlyLogsAndAnOpenChoiceSavesAndReloadsTheMenu) {
  AgentProgress(99);
  SpawnFactions();
  auto* universe = Get<UniverseManager>("Panel");
  // The panel stays inactive throughout this test, so the method has to check the mission progress
  // itself on each call and cannot lean on what the panel showed when it opened.
  universe->ChangeFractionToVorlin();
  EXPECT_TRUE(Logged("Your lvl low"));
  EXPECT_EQ(profile->data.currentFraction, 0);
  // A scene load would only show after a frame, so without this step the check below would prove
  // nothing.
  world->Step(1.f / 60);
  EXPECT_NE(world->Find("Factions"), nullptr) << "no reload";

  (*profile->data.agentMissionData)[99].passed = true;
  // Mission 99 was the one still open, so the same call now succeeds without a respawn or a
  // reopened panel.
  universe->ChangeFractionToVorlin();
  EXPECT_EQ(profile->data.currentFraction, 1);
  // The new faction must be in the saved data too and not just in memory, because the menu is
  // loaded again right after the switch.
  EXPECT_EQ(Saved().currentFraction, 1);
  world->Step(1.f / 60);
  EXPECT_EQ(world->Find("Factions"), nullptr) << "the menu scene was loaded again";
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Main");
}

TEST_F(FactionMenuTest, CoinLabelsFollowTheBalanceWhenTheirMenuRefreshes) {
  profile->data.playerData.cash = 10;
  SpawnFactions();
  EXPECT_EQ(TextAt("Agents/AgentCoins"), "10");
  // Writing the balance does not touch a label. The text stays at the old number until something
  // calls for a refresh, which is why each new amount below is followed by a different refresh
  // path.
  profile->data.playerData.cash = 1234567;
  AgentMenuManager::instance->UpdateBank();
  EXPECT_EQ(TextAt("Agents/AgentCoins"), "1234567") << "no group separators";
  // The ad rewards and the shops reach the Agent labels through the hooks.
  profile->data.playerData.cash = 250;
  AdsHooks::UpdateAgentBank();
  EXPECT_EQ(TextAt("Agents/AgentCoins"), "250");
  profile->data.playerData.cash = 300;
  FactionMenuLinks::UpdateBank(0);
  EXPECT_EQ(TextAt("Agents/AgentCoins"), "300");
  // The faction manager refreshes the current faction's labels only.
  profile->data.playerData.cash = 400;
  // Faction 2 is neither the Agents nor the Vorlin alone, so the refresh below leaves the Agent
  // label at 300 although the balance is 400.
  profile->data.currentFraction = 2;
  Factions()->UpdateBank();
  EXPECT_EQ(TextAt("Agents/AgentCoins"), "300");
  profile->data.currentFraction = 0;
  // The faction is read from the profile at the time of this call, unlike in CloseFractionPanel,
  // which goes by the value stored at start.
  Factions()->UpdateBank();
  EXPECT_EQ(TextAt("Agents/AgentCoins"), "400");
  // A hidden faction's label shows the balance once it is shown again.
  EXPECT_EQ(TextAt("Vorlin/VorlinCoins"), "10") << "as it was when the scene woke";
  // The label sits inside the hidden set, so the refreshes above passed it by. Activating its
  // parent is enough to bring it from 10 to 400, with no call to UpdateBank.
  FindAny("Vorlin")->SetActive(true);
  EXPECT_EQ(TextAt("Vorlin/VorlinCoins"), "400");
  profile->data.playerData.cash = 5;
  VorlinMenuManager::Instance->UpdateBank();
  EXPECT_EQ(TextAt("Vorlin/VorlinCoins"), "5");
}

TEST_F(FactionMenuTest, TheNotEnoughCoinsPanelIsTheAgentMenusInBothFactions) {
  profile->data.currentFraction = 1;
  SpawnFactions();
  EXPECT_FALSE(Active("NoMoney"));
  // The link goes through the Agent menu even though faction 1 hides the Agents set.
  FactionMenuLinks::ShowNotMoneyPanel();
  EXPECT_TRUE(Active("NoMoney")) << "the Agent menu wakes in the Vorlin faction too";
  EXPECT_EQ(FactionMenuLinks::AgentMenu(), AgentMenuManager::instance.get());
  EXPECT_EQ(FactionMenuLinks::VorlinMenu(), VorlinMenuManager::Instance.get());
  // Without an Agent menu nothing is shown, and nothing fails.
  engine::Destroy(world->Find("AgentMenu"));
  // The destroyed object is gone only after a frame, and from then on the link must give null.
  world->Step(1.f / 60);
  EXPECT_EQ(FactionMenuLinks::AgentMenu(), nullptr);
  // Neither call has a menu to work on here, so both must return without dereferencing it. Getting
  // to the end of the test is the check.
  FactionMenuLinks::ShowNotMoneyPanel();
  AdsHooks::UpdateAgentBank();
}

}  // namespace
