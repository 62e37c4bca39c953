// The character shops of both factions: the starter grant, buying and
// selecting, the roster panel, showcases and upgrades.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/SaveFormat.h"
#include "core/SaveManager.h"
#include "engine/Resources.h"
#include "menus/AgentShop.h"
#include "menus/VorlinShop.h"
#include "tests/menus/MenuWorld.h"
#include "tests/menus/Workshops.h"

using nlohmann::json;
using workshops::Character;
using workshops::Workshop;

namespace {

// Spawns one workshop per faction from small catalogues and exercises buying, selecting, upgrading
// and showing characters. A test usually writes a roster and a balance straight into the profile,
// calls the shop manager or a view, then compares the profile, the visible objects and sometimes
// the save on disk. Two kinds of index run through it: buying takes a position in the catalogue,
// while currentAgent and currentVorlin hold a position in the owned roster. A roster may hold the
// same name twice, and then the later entry counts.
class CharacterShopTest : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    // Tests address these by position: Scout 0, Striker 1, Gifted 2, Broken 3. Gifted carries the
    // flag that lets an Agent be granted free, and Broken has a negative price to probe the
    // balance check.
    json agents = {Character("Scout", 0), Character("Striker", 1500), Character("Gifted", 900, true),
                   Character("Broken", -100)};
    json vorlin = {Character("Drone", 0), Character("Brute", 1500), Character("Gifted", 900, true)};
    Spawn(json::array({Workshop("AgentWorkshop", true, agents), Workshop("VorlinWorkshop", false, vorlin)}).dump());
    agentShop = AgentsShopManager::instance.get();
    vorlinShop = VorlinShopManager::Instance.get();
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can use
    // both pointers without checking them.
    ASSERT_TRUE(agentShop && vorlinShop);
    // The faction menus own the showcase lists; the roster panels take them.
    for (const json& c : agents)
      agentMenu->Agents.push_back(Find("AgentWorkshop/Stage/" + c["name"].get<std::string>())->GetComponent<AgentShowCase>());
    for (const json& c : vorlin)
      vorlinMenu->Vorlinsts.push_back(
          Find("VorlinWorkshop/Stage/" + c["name"].get<std::string>())->GetComponent<VorlinShowCase>());
    // Both first-run flags start lowered, so that only a test which raises one itself is asking
    // for a starter.
    data().playerData.firstInitAgent = false;
    data().playerData.firstInitVorlin = false;
  }

  // Works for both factions because their records share these field names. The numbers are the
  // base for the upgrade checks: one upgrade costs 100 and takes damage from 25 to 27, health from
  // 15 to 17 and the price to 115.
  template <class Record>
  static std::vector<Record> Owned(const std::vector<std::string>& names) {
    std::vector<Record> out;
    for (const auto& n : names) {
      Record r;
      r.name = n;
      r.isBuy = true;
      r.UpgradePrice = 100;
      r.Damage = 25;
      r.Health = 15;
      r.Level = 1;
      out.push_back(r);
    }
    return out;
  }
  // Keeps order and duplicates, so an expected selection can be checked against the position in
  // the returned list.
  template <class List>
  static std::vector<std::string> Names(const List& list) {
    std::vector<std::string> out;
    for (const auto& r : *list) out.push_back(r.name);
    return out;
  }

  AgentsShopManager* agentShop = nullptr;
  VorlinShopManager* vorlinShop = nullptr;
};

TEST_F(CharacterShopTest, AgentFirstRunGrantsTheStarterOnce) {
  data().playerData.firstInitAgent = true;
  data().playerOnlineData.Nickname = "";
  // Points the starter at Striker instead of entry 0, so the result shows that the index is
  // honoured. Striker costs 1500 in the catalogue, yet the balance must stay at 0.
  agentShop->currentIndex = 1;

  agentShop->FirstInit();
  // The second call must add nothing, because the first one lowered the flag. It still logs its
  // line, which is why the log count below is 2.
  agentShop->FirstInit();

  EXPECT_EQ(Names(data().AgentData), std::vector<std::string>{"Striker"});
  EXPECT_EQ(data().currentAgent, 0);
  EXPECT_TRUE(data().AgentData->front().isBuy);
  EXPECT_FALSE(data().playerData.firstInitAgent);
  // The generated nickname ends in a number from 1000 to 9999: four digits, the first never zero.
  EXPECT_THAT(data().playerOnlineData.Nickname, testing::MatchesRegex("PLAYER[1-9][0-9][0-9][0-9]"));
  EXPECT_EQ(cash(), 0);
  EXPECT_EQ(ErrorCount("FIRST INIT FROM AGENT PANEL!"), 2);
  // The catalogue entry itself never joins the roster.
  EXPECT_FALSE(agentShop->characters[1].isBuy);
}

TEST_F(CharacterShopTest, VorlinFirstRunKeepsTheNicknameAndFlagOfTheAgents) {
  data().playerData.firstInitVorlin = true;
  // The Agent flag is raised as well, to show that the Vorlin grant lowers its own flag and leaves
  // the other faction's starter still owed.
  data().playerData.firstInitAgent = true;
  data().playerOnlineData.Nickname = "Kestrel";

  vorlinShop->FirstInit();

  EXPECT_EQ(Names(data().VorlinData), std::vector<std::string>{"Drone"});
  EXPECT_FALSE(data().playerData.firstInitVorlin);
  EXPECT_TRUE(data().playerData.firstInitAgent);
  EXPECT_EQ(data().playerOnlineData.Nickname, "Kestrel");
  EXPECT_EQ(ErrorCount("FIRST INIT FROM VORLIN PANEL!"), 1);
}

TEST_F(CharacterShopTest, AProfileThatLostItsPlayerDataGetsNoSecondStarter) {
  // As the save reader hands it over: the Agent roster and its selection, the
  // nickname of the intact online record; no Vorlin owned yet.
  Data read;
  std::string error;
  // The text holds no playerData at all, so the first-run flags are whatever the reader settles
  // on. The checks below expect it to leave no Agent starter due, as that roster has entries, but
  // still a Vorlin one.
  ASSERT_TRUE(save_format::FromJson(R"({"currentAgent":1,"playerOnlineData":{"Nickname":"Kestrel"},)"
                                    R"("AgentData":[{"name":"Scout","isBuy":true},{"name":"Striker","isBuy":true}]})",
                                    read, error));
  data() = read;
  agentShop->FirstInit();
  vorlinShop->FirstInit();
  EXPECT_EQ(Names(data().AgentData), (std::vector<std::string>{"Scout", "Striker"}));
  EXPECT_EQ(data().currentAgent, 1);
  EXPECT_EQ(Names(data().VorlinData), std::vector<std::string>{"Drone"});  // the Vorlin starter was still owed
  EXPECT_EQ(data().playerOnlineData.Nickname, "Kestrel");

  // A first run on an empty roster keeps a nickname the save holds.
  data().AgentData->clear();
  // Emptying the roster and raising the flag makes a real first run. The shop's currentIndex is
  // left as spawned, which grants Scout.
  data().playerData.firstInitAgent = true;
  agentShop->FirstInit();
  EXPECT_EQ(Names(data().AgentData), std::vector<std::string>{"Scout"});
  EXPECT_EQ(data().playerOnlineData.Nickname, "Kestrel");
}

TEST_F(CharacterShopTest, FirstRunWithoutTheStarterInTheCatalogueWaitsForIt) {
  data().playerData.firstInitAgent = true;
  // Index 9 is past the four catalogue entries. The flag has to stay raised, or the player would
  // never receive a starter once the catalogue has one.
  agentShop->currentIndex = 9;
  agentShop->FirstInit();
  EXPECT_TRUE(data().AgentData->empty());
  EXPECT_TRUE(data().playerData.firstInitAgent);
}

// `index` is a position in the catalogue, `wantSelection` a position in the roster after the call,
// and `wantPanel` tells whether the panel for too few coins must show.
struct BuyCase {
  const char* what;
  bool agent;
  int cash;
  std::vector<std::string> roster;
  int index;
  int wantCash;
  std::vector<std::string> wantRoster;
  int wantSelection;
  bool wantPanel;
};

TEST_F(CharacterShopTest, BuyOrSelect) {
  // In "owned further down", catalogue entry 0 is Scout, who sits at roster position 1, so the
  // selection becomes 1 and nothing is charged. The factions differ on Gifted: an Agent gets it
  // with 0 coins, a Vorlin needs the full 900 and is refused at 899. An index outside the
  // catalogue changes nothing and doesn't even show the panel.
  const BuyCase cases[] = {
      {"enough coins", true, 1500, {"Scout"}, 1, 0, {"Scout", "Striker"}, 1, false},
      {"one coin short", true, 1499, {"Scout"}, 1, 1499, {"Scout"}, 0, true},
      {"owned further down, no coins", true, 0, {"Striker", "Scout"}, 0, 0, {"Striker", "Scout"}, 1, false},
      {"owned twice: the later entry", true, 700, {"Scout", "Striker", "Scout"}, 0, 700, {"Scout", "Striker", "Scout"}, 2,
       false},
      {"granted free without coins", true, 0, {"Scout"}, 2, 0, {"Scout", "Gifted"}, 1, false},
      {"a negative price pays nothing out", true, 10, {"Scout"}, 3, 10, {"Scout"}, 0, true},
      {"outside the catalogue", true, 5000, {"Scout"}, 7, 5000, {"Scout"}, 0, false},
      {"Vorlin: granted free still costs", false, 899, {"Drone"}, 2, 899, {"Drone"}, 0, true},
      {"Vorlin: exactly the price", false, 900, {"Drone"}, 2, 0, {"Drone", "Gifted"}, 1, false},
      {"Vorlin: owned", false, 0, {"Brute", "Drone"}, 1, 0, {"Brute", "Drone"}, 0, false},
  };
  for (const BuyCase& c : cases) {
    SCOPED_TRACE(c.what);
    cash() = c.cash;
    // An earlier row may have left the panel open, which would make a row that expects it hidden
    // fail for the wrong reason.
    Find("Menus/NotMoney")->SetActive(false);
    if (c.agent) {
      *data().AgentData = Owned<AgentData>(c.roster);
      data().currentAgent = 0;
      agentShop->BuyAgent(c.index);
      EXPECT_EQ(Names(data().AgentData), c.wantRoster);
      EXPECT_EQ(data().currentAgent, c.wantSelection);
    } else {
      *data().VorlinData = Owned<VorlinData>(c.roster);
      data().currentVorlin = 0;
      vorlinShop->BuyVorlin(c.index);
      EXPECT_EQ(Names(data().VorlinData), c.wantRoster);
      EXPECT_EQ(data().currentVorlin, c.wantSelection);
    }
    EXPECT_EQ(cash(), c.wantCash);
    EXPECT_EQ(NotMoneyShown(), c.wantPanel);
  }
}

TEST_F(CharacterShopTest, APurchaseHidesTheCardShowsTheCharacterAndKeepsTheCatalogue) {
  *data().AgentData = Owned<AgentData>({"Scout"});
  cash() = 2000;
  // The menu counters are compared as differences, since setting up the world may already have
  // moved them.
  int activations = agentMenu->activations, banks = agentMenu->banks;

  agentShop->BuyAgent(1);

  EXPECT_FALSE(Shown("AgentWorkshop/Shop/Striker"));
  EXPECT_FALSE(Shown("AgentWorkshop/Shop/Scout"));  // owned already, hidden on the same pass
  EXPECT_TRUE(Shown("AgentWorkshop/Shop/Gifted"));
  EXPECT_EQ(agentMenu->activations, activations + 1);
  EXPECT_EQ(agentMenu->banks, banks + 2);
  EXPECT_TRUE(data().AgentData->back().isBuy);
  EXPECT_TRUE(agentShop->ReturnOwnAgent(1));
  EXPECT_TRUE(agentShop->playerHasThatCar);
  EXPECT_EQ(Count("Buy!"), 1);
  EXPECT_EQ(Count("POKUPAY"), 1);

  // The owned copy changes alone.
  data().AgentData->back().Damage = 999;
  // The owned record must be a copy of the catalogue entry. If both shared one record, these edits
  // would change what the shop offers.
  data().AgentData->back().Level = 7;
  EXPECT_EQ(agentShop->characters[1].Damage, 25);
  EXPECT_EQ(agentShop->characters[1].Level, 1);
  EXPECT_FALSE(agentShop->characters[1].isBuy);
}

TEST_F(CharacterShopTest, AShortBalanceWithoutAnAgentMenuShowsNothing) {
  WithoutMenus();
  *data().VorlinData = Owned<VorlinData>({"Drone"});
  cash() = 10;
  // Brute costs 1500 against 10 coins, so the call takes the short-balance path with no menu there
  // to show the panel. It must return with balance and roster untouched.
  vorlinShop->BuyVorlin(1);
  EXPECT_EQ(cash(), 10);
  EXPECT_EQ(data().VorlinData->size(), 1u);
  EXPECT_FALSE(NotMoneyShown());
}

TEST_F(CharacterShopTest, UpgradeArithmetic) {
  using namespace CharacterUpgrade;
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; other values go to the nearest
  // whole number.
  const std::pair<float, float> halves[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {2.4f, 2}, {2.6f, 3}};
  for (auto [in, out] : halves) EXPECT_EQ(RoundHalfEven(in), out) << in;
  // The tenth is rounded before it is added, not the sum: 35 gains 3.5, rounded to 4, and ends at
  // 39, whereas rounding 38.5 to even would give 38. Small stats stand still, because a tenth of 5
  // is 0.5 and rounds to 0.
  const std::pair<float, float> stats[] = {{25, 27}, {35, 39}, {45, 49}, {100, 110}, {5, 5}, {4, 4}, {15, 17}};
  for (auto [in, out] : stats) EXPECT_EQ(Raise(in), out) << in;
  // The price grows by 15 percent with the fraction dropped: 132 gains 19.8, taken as 19, and
  // becomes 151. For 6 the gain is 0.9, which drops to 0, so the price never moves.
  const std::pair<int, int> prices[] = {{100, 115}, {115, 132}, {132, 151}, {7, 8}, {6, 6}, {1, 1}, {0, 0}};
  for (auto [in, out] : prices) EXPECT_EQ(NextPrice(in), out) << in;
  // The 15 percent would carry this price past the int range, so it stops at the largest int.
  EXPECT_EQ(NextPrice(2147483000), 2147483647);
}

TEST_F(CharacterShopTest, RosterRowsUnlockForOwnedCharacters) {
  auto roster = Owned<AgentData>({"Striker"});
  // The roster has to be in the profile before the panel is switched on, because that is the
  // moment the rows read it.
  roster[0].Level = 4;
  *data().AgentData = roster;
  Find("AgentWorkshop/Roster")->SetActive(true);  // the panel applies the roster when enabled

  EXPECT_FALSE(Shown("AgentWorkshop/Roster/Striker/Locked"));
  EXPECT_TRUE(Shown("AgentWorkshop/Roster/Striker/Open"));
  EXPECT_TRUE(Find("AgentWorkshop/Roster/Striker")->GetComponent<engine::Button>()->interactable);
  EXPECT_EQ(TextAt("AgentWorkshop/Roster/Striker/Level"), "LEVEL 4");
  EXPECT_TRUE(Shown("AgentWorkshop/Roster/Scout/Locked"));
  EXPECT_FALSE(Find("AgentWorkshop/Roster/Scout")->GetComponent<engine::Button>()->interactable);
  EXPECT_EQ(TextAt("AgentWorkshop/Roster/Scout/Level"), "?");
}

TEST_F(CharacterShopTest, UpgradeChargesRaisesAndSavesTheLaterOfTwoEntries) {
  // Striker is owned at positions 0 and 2 with different stats, so every check below can tell
  // which of the two the views picked.
  auto roster = Owned<AgentData>({"Striker", "Scout", "Striker"});
  roster[2].Damage = 35;
  roster[2].Health = 100;
  roster[2].Level = 3;
  roster[2].visualName = "STRIKER";
  *data().AgentData = roster;
  // Exactly the upgrade price, so the upgrade goes through and leaves 0.
  cash() = 100;
  Find("AgentWorkshop/Roster")->SetActive(true);
  auto* rosterView = Find("AgentWorkshop/Roster")->GetComponent<AgentsInventoryView>();
  auto* upgrade = Find("AgentWorkshop")->GetComponent<AgentUpgradeView>();

  // OpenUpgrade takes the position in the showcase list, here 1. The view's agentid is a roster
  // position instead, and comes out as 2, the later Striker.
  rosterView->OpenUpgrade(1);  // the Striker showcase
  EXPECT_TRUE(Shown("AgentWorkshop/Upgrade"));
  EXPECT_FALSE(Shown("AgentWorkshop/Roster"));
  EXPECT_TRUE(Shown("AgentWorkshop/Stage/Striker"));
  EXPECT_FALSE(Shown("AgentWorkshop/Stage/Scout"));
  EXPECT_EQ(upgrade->agentid, 2);
  EXPECT_EQ(TextAt("AgentWorkshop/Upgrade/Name"), "STRIKER");
  EXPECT_EQ(TextAt("AgentWorkshop/Upgrade/Damage"), "35");

  int banks = agentMenu->banks;
  upgrade->UpgradeAgent();
  // A reference into the roster, reused after the second upgrade attempt. It relies on upgrades
  // editing the entry in place; anything that grew the roster in between could leave it dangling.
  const AgentData& later = (*data().AgentData)[2];
  EXPECT_EQ(cash(), 0);
  EXPECT_EQ(later.Damage, 39);
  EXPECT_EQ(later.Health, 110);
  EXPECT_EQ(later.Level, 4);
  EXPECT_EQ(later.UpgradePrice, 115);
  EXPECT_EQ((*data().AgentData)[0].Damage, 25);  // the earlier namesake is untouched
  EXPECT_EQ(TextAt("AgentWorkshop/Upgrade/Price"), "115");
  EXPECT_EQ(TextAt("AgentWorkshop/Upgrade/Damage"), "39");
  EXPECT_EQ(TextAt("AgentWorkshop/Upgrade/Health"), "110");
  EXPECT_EQ(TextAt("AgentWorkshop/Upgrade/Level"), "4");
  EXPECT_EQ(agentMenu->banks, banks + 1);

  // 114 coins are one short of the next upgrade: nothing changes.
  cash() = 114;
  upgrade->UpgradeAgent();
  EXPECT_EQ(cash(), 114);
  EXPECT_EQ(later.Damage, 39);
  EXPECT_EQ(later.UpgradePrice, 115);
  EXPECT_TRUE(NotMoneyShown());

  // Choosing stores the roster position 2, not the showcase position 1, and returns to the main
  // panel.
  upgrade->ChooseAgent();
  EXPECT_EQ(data().currentAgent, 2);
  EXPECT_TRUE(Shown("AgentWorkshop/Main"));
  EXPECT_FALSE(Shown("AgentWorkshop/Upgrade"));
  EXPECT_FALSE(Shown("AgentWorkshop/Roster"));
}

// A purchase is one write: a process killed between any two of its writes
// leaves every purchase on disk whole (paid and owned) or not at all.
TEST_F(CharacterShopTest, AKillBetweenAnyTwoWritesFindsEachPurchaseWholeOrNotAtAll) {
  *data().AgentData = Owned<AgentData>({"Scout"});
  cash() = 5000;
  Find("AgentWorkshop/Roster")->SetActive(true);
  // The upgrade view is opened before the fork, so every child inherits it ready to use and its
  // writes come only from the two purchases and the flush.
  Find("AgentWorkshop/Roster")->GetComponent<AgentsInventoryView>()->OpenUpgrade(0);  // Scout
  auto* upgrade = Find("AgentWorkshop")->GetComponent<AgentUpgradeView>();
  // Flushed first, so that no pending save of the set-up is left to be counted as one of the
  // child's writes.
  SaveManager::Flush();
  const Data before = SaveManager::DeepCopy(data());
  bool childFinished = false;
  // Each pass lets the child get one write further. The loop ends when a child reaches its end
  // before its kill is due; the limit of 20 stops a child that keeps on writing, and the check
  // after the loop then fails.
  for (int killAfter = 1; !childFinished && killAfter < 20; ++killAfter) {
    SCOPED_TRACE("killed after write " + std::to_string(killAfter));
    // The previous child changed the save file, so the starting state is put back on disk. The
    // parent's memory needs no reset, since a child works on its own copy.
    ASSERT_TRUE(SaveManager::SaveDataNow(before, SavePath(), SaveManager::key()));
    // `ticks` carries the child's reports to the parent, and `acks` carries the permission to go
    // on back to the child.
    int ticks[2], acks[2];
    ASSERT_EQ(pipe(ticks), 0);
    ASSERT_EQ(pipe(acks), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each write reports itself and waits for the parent's word to go on.
      SaveManager::afterWriteForTests = [&](bool) {
        char c = 'w';
        if (write(ticks[1], &c, 1) != 1 || read(acks[0], &c, 1) != 1) _exit(1);
      };
      agentShop->BuyAgent(1);   // Striker, 1500 coins
      upgrade->UpgradeAgent();  // Scout to level 2, 100 coins
      SaveManager::Flush();
      char end = 'e';
      // _exit leaves without running exit handlers or the test framework's shutdown a second time
      // in the forked copy.
      _exit(write(ticks[1], &end, 1) == 1 ? 0 : 1);
    }
    // The parent drops its copies of the child's pipe ends. Otherwise a read from a child that has
    // died would block for ever instead of reporting the end of the stream.
    close(ticks[1]);
    close(acks[0]);
    for (int writes = 0;;) {
      char c = 0;
      if (read(ticks[0], &c, 1) != 1 || c == 'e') {
        childFinished = true;
        break;
      }
      // Leaves without an answer, so the child is still blocked inside its hook when the kill
      // arrives. That pins the kill to the gap right after this write.
      if (++writes == killAfter) break;
      ASSERT_EQ(write(acks[1], &c, 1), 1);
    }
    // Harmless for a child that has already finished, and waitpid reaps it either way, so no
    // zombie is left for the next pass.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ticks[0]);
    close(acks[1]);

    Data onDisk = SaveManager::LoadData();
    bool striker = onDisk.AgentData->size() == 2 && onDisk.AgentData->back().name == "Striker";
    const AgentData& scout = onDisk.AgentData->front();
    bool upgraded = scout.Level == 2;
    // Adding back the price of whatever is owned on disk must give the 5000 coins at the start.
    // With both purchases that is 3400 + 1500 + 100; a save that paid without owning, or owned
    // without paying, breaks the sum.
    EXPECT_EQ(onDisk.playerData.cash + (striker ? 1500 : 0) + (upgraded ? 100 : 0), 5000);
    EXPECT_EQ(scout.Damage, upgraded ? 27 : 25);  // 25 + 2.5 rounded to even
    EXPECT_EQ(scout.UpgradePrice, upgraded ? 115 : 100);
  }
  EXPECT_TRUE(childFinished);
}

TEST_F(CharacterShopTest, APurchaseWhoseWriteFailsIsTakenBack) {
  *data().AgentData = Owned<AgentData>({"Scout"});
  data().currentAgent = 0;
  cash() = 2000;
  SaveManager::Flush();
  SaveManager::diskFullForTests = true;
  agentShop->BuyAgent(1);
  // The purchase takes effect in memory at once, before the outcome of its write is known: 2000 -
  // 1500 leaves 500.
  EXPECT_EQ(cash(), 500);
  EXPECT_FALSE(Shown("AgentWorkshop/Shop/Striker"));
  // The flush has to run while the disk still counts as full, so that the purchase's write fails.
  // Switching the fault off afterwards lets later saves succeed.
  SaveManager::Flush();
  SaveManager::diskFullForTests = false;
  int banks = agentMenu->banks;
  // The undo isn't applied until a frame runs, so the balance, the roster and the shop card are
  // checked only after this step.
  world->StepFrames(1);
  EXPECT_EQ(cash(), 2000);
  EXPECT_EQ(Names(data().AgentData), std::vector<std::string>{"Scout"});
  EXPECT_EQ(data().currentAgent, 0);
  EXPECT_TRUE(Shown("AgentWorkshop/Shop/Striker"));  // it can be bought again
  EXPECT_GT(agentMenu->banks, banks);
  // The restored state has to reach the disk too, or the next launch would load something other
  // than what the player sees.
  SaveManager::Flush();
  EXPECT_EQ(SaveManager::LoadData().playerData.cash, 2000);

  // Two upgrades whose writes both fail come back to where they started.
  Find("AgentWorkshop/Roster")->SetActive(true);
  Find("AgentWorkshop/Roster")->GetComponent<AgentsInventoryView>()->OpenUpgrade(0);
  auto* upgrade = Find("AgentWorkshop")->GetComponent<AgentUpgradeView>();
  SaveManager::Flush();
  SaveManager::diskFullForTests = true;
  upgrade->UpgradeAgent();
  upgrade->UpgradeAgent();
  SaveManager::Flush();
  SaveManager::diskFullForTests = false;
  // Both upgrades still stand in memory, for 100 + 115 coins. The frame below must unwind the two
  // of them to level 1, not just the latest to level 2.
  EXPECT_EQ(data().AgentData->front().Level, 3);
  world->StepFrames(1);
  const AgentData& scout = data().AgentData->front();
  EXPECT_EQ(cash(), 2000);
  EXPECT_EQ(scout.Level, 1);
  EXPECT_EQ(scout.Damage, 25);
  EXPECT_EQ(scout.Health, 15);
  EXPECT_EQ(scout.UpgradePrice, 100);
  // The view keeps its own price next to the roster's, so the undo has to refresh that field and
  // the label as well.
  EXPECT_EQ(upgrade->UpgradePrice, 100);
  EXPECT_EQ(TextAt("AgentWorkshop/Upgrade/Price"), "100");
}

TEST_F(CharacterShopTest, VorlinUpgradeRefreshesTheVorlinCoinsAndBackReturnsToTheRoster) {
  *data().VorlinData = Owned<VorlinData>({"Drone"});
  cash() = 150;
  Find("VorlinWorkshop/Roster")->SetActive(true);
  Find("VorlinWorkshop/Roster")->GetComponent<VorlinInventoryView>()->OpenUpgrade(0);
  auto* upgrade = Find("VorlinWorkshop")->GetComponent<VorlinUpgradeView>();
  // Each faction's menu counts its own coin refreshes; the upgrade must refresh the Vorlin display
  // once and leave the Agent one alone.
  int vorlinBanks = vorlinMenu->banks, agentBanks = agentMenu->banks;

  upgrade->UpgradeVorlin();
  EXPECT_EQ(cash(), 50);
  EXPECT_EQ(data().VorlinData->front().Damage, 27);
  EXPECT_EQ(vorlinMenu->banks, vorlinBanks + 1);
  EXPECT_EQ(agentMenu->banks, agentBanks);

  upgrade->Back();
  EXPECT_FALSE(Shown("VorlinWorkshop/Stage/Drone"));
  // Going back also releases the showcase, so the upgrade view no longer points at the character
  // it has just hidden.
  EXPECT_FALSE(upgrade->playershowcase);
  EXPECT_TRUE(Shown("VorlinWorkshop/Roster"));
  EXPECT_FALSE(Shown("VorlinWorkshop/Upgrade"));
}

TEST_F(CharacterShopTest, AShowcaseWithoutAnOwnedCharacterIsNeitherUpgradedNorChosen) {
  // Roster entry 0 is another character: the showcase keeps its scene saveid 0.
  *data().AgentData = Owned<AgentData>({"Scout"});
  data().currentAgent = 0;
  cash() = 500;
  Find("AgentWorkshop/Roster")->SetActive(true);
  Find("AgentWorkshop/Roster")->GetComponent<AgentsInventoryView>()->OpenUpgrade(1);  // Striker, not owned
  auto* upgrade = Find("AgentWorkshop")->GetComponent<AgentUpgradeView>();

  // Going by saveid 0 alone would charge 100 of the 500 coins and raise Scout, who is not the
  // character on screen. Both calls must do nothing.
  upgrade->UpgradeAgent();
  upgrade->ChooseAgent();

  EXPECT_EQ(cash(), 500);
  EXPECT_EQ(data().AgentData->front().Damage, 25);
  EXPECT_EQ(data().AgentData->front().UpgradePrice, 100);
  EXPECT_EQ(data().currentAgent, 0);
}

TEST_F(CharacterShopTest, ShowcasesMirrorTheLastRosterEntryOfTheirName) {
  // Two entries named Brute, of which only the one at position 2 gets its own title and level, so
  // a match on position 0 would show up in the checks.
  auto roster = Owned<VorlinData>({"Brute", "Drone", "Brute"});
  roster[2].visualName = "BIG BRUTE";
  roster[2].Level = 9;
  *data().VorlinData = roster;
  Find("VorlinWorkshop/Stage/Brute")->SetActive(true);
  Find("VorlinWorkshop/Stage/Gifted")->SetActive(true);
  // The showcases were only just switched on; the frame lets them take over their roster entries.
  world->StepFrames(1);

  auto* brute = Find("VorlinWorkshop/Stage/Brute")->GetComponent<VorlinShowCase>();
  EXPECT_EQ(brute->saveid, 2);
  EXPECT_EQ(brute->viewName, "BIG BRUTE");
  EXPECT_EQ(brute->Level, 9);
  auto* gifted = Find("VorlinWorkshop/Stage/Gifted")->GetComponent<VorlinShowCase>();
  EXPECT_EQ(gifted->saveid, 0);
  EXPECT_EQ(gifted->Level, 0);  // no match: the scene values stay
}

TEST_F(CharacterShopTest, ClosingTheShopInitialisesTheFactionMenu) {
  Find("VorlinWorkshop/Shop")->GetComponent<VorlinShopView>()->Close();
  EXPECT_EQ(vorlinMenu->inits, 1);
  // The two menus share the profile, so the Agent count is checked to show that the close reached
  // its own faction only.
  EXPECT_EQ(agentMenu->inits, 0);
  EXPECT_FALSE(Shown("VorlinWorkshop/Shop"));
}

TEST_F(CharacterShopTest, AMissingCatalogueDocumentKeepsTheScenesCatalogue) {
  // The named document doesn't exist, so the character listed in the scene has to remain, and the
  // failure has to be logged with the document's name.
  json node = {{"name", "Other"},
               {"components", {{{"type", "VorlinShopManager"}, {"catalogue", "Data/NoSuchCatalogue"},
                                {"characters", {Character("Drone", 0)}}}}}};
  Spawn(json::array({node}).dump());
  auto* other = Find("Other")->GetComponent<VorlinShopManager>();
  ASSERT_EQ(other->characters.size(), 1u);
  EXPECT_EQ(other->characters[0].name, "Drone");
  EXPECT_EQ(VorlinShopManager::Instance.get(), vorlinShop);  // the first one stays published
  bool reported = false;
  for (auto& e : log->Entries())
    reported = reported || (e.level == engine::LogLevel::Error && e.text.find("NoSuchCatalogue") != std::string::npos);
  EXPECT_TRUE(reported);
}

// The game's catalogues name characters that exist as templates.
TEST_F(CharacterShopTest, TheGameCataloguesNameExistingCharacters) {
  for (auto [path, folder] : {std::pair{"Data/AgentCatalogue", "Agents/"}, std::pair{"Data/VorlinCatalogue", "Vorlinsts/"}}) {
    SCOPED_TRACE(path);
    json doc = engine::Resources::LoadData(path);
    ASSERT_TRUE(doc.is_object());
    ASSERT_GE(doc["characters"].size(), 2u);
    // The first-run grant uses this index. One outside the list would leave new players without a
    // starter.
    int starter = doc["currentIndex"];
    EXPECT_GE(starter, 0);
    EXPECT_LT(starter, static_cast<int>(doc["characters"].size()));
    for (const json& c : doc["characters"]) {
      std::string name = c["name"];
      // Each faction has its own template folder, so a name listed in the wrong catalogue fails
      // here as well.
      EXPECT_TRUE(engine::Resources::Load(folder + name)) << name;
      EXPECT_GE(c["priceCash"].get<int>(), 0);
      EXPECT_GT(c["UpgradePrice"].get<int>(), 6) << name << ": an upgrade price of 6 or less never grows";
    }
  }
}

}  // namespace
