// The season pass: the track, the pass level, the tiles and premium access.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/SaveManager.h"
#include "menus/VorlinPass.h"
#include "tests/menus/MenuWorld.h"

using nlohmann::json;

namespace {

// Runs the pass screen on one spawned object that carries the character list, the experience track
// and the premium view. Tests set the experience or the coins in the profile first, then spawn
// tiles or call the components, and check the profile, the labels and the log. Four saved claim
// flags are set up, so tile ids 0 to 3 are valid. Tiles find their flag by ItemID and their reward
// by itemType, quantity and vorlinID.
class SeasonPassTest : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    *data().vorlinPassData = std::vector<VorlinPassData>(4);
    // The odd price shows how half of it is rounded when a character is granted twice.
    json agents = {{{"name", "Ranger"}, {"visualName", "RANGER"}, {"priceCash", 1501}, {"Damage", 200}},
                   {{"name", "Striker"}, {"priceCash", 1500}}};
    Spawn(json::array(
              {{{"name", "Pass"},
                {"components",
                 {{{"type", "VorlinPassGlobal"}, {"agents", agents}},
                  {{"type", "VorlinPassUI"},
                   {"expSlider", "Pass/Track"},
                   {"levelText", "Pass/Level"},
                   {"currentValue", "Pass/Value"},
                   {"vorlinLevelInfo", {{{"exp", 0}}, {{"exp", 100}}, {{"exp", 100}}, {{"exp", 300}}}}},
                  {{"type", "VorlinPassView"},
                   {"vorlpassContent", "Pass/Content"},
                   {"vorlinpassPriceHolder", "Pass/Price"},
                   {"price", 1000},
                   {"priceButton", "Pass/Price/Label"}}}},
                {"children",
                 {{{"name", "Track"}, {"components", {{{"type", "Slider"}}}}},
                  {{"name", "Level"}, {"components", {{{"type", "Text"}}}}},
                  {{"name", "Value"}, {"components", {{{"type", "Text"}}}}},
                  {{"name", "Content"}},
                  {{"name", "Price"}, {"children", {{{"name", "Label"}, {"components", {{{"type", "Text"}}}}}}}}}}}})
              .dump());
    // A frame for the new components to start before the tests use them.
    world->StepFrames(1);
    global = Find("Pass")->GetComponent<VorlinPassGlobal>();
    track = Find("Pass")->GetComponent<VorlinPassUI>();
    access = Find("Pass")->GetComponent<VorlinPassView>();
  }

  // A tile under the pass content; it checks its state when it starts.
  VorlinPassItem* Tile(const std::string& name, int exp, int id, ItemType type, int quantity, int vorlinID = 0) {
    // Set the experience before calling this, as the tile is judged during the frame stepped
    // below. The name is also the root of the paths to its button and check mark, so each tile in
    // a test gets its own.
    Spawn(json::array({{{"name", name},
                        {"components",
                         {{{"type", "VorlinPassItem"},
                           {"expToClaim", exp},
                           {"ItemID", id},
                           {"itemType", static_cast<int>(type)},
                           {"quantity", quantity},
                           {"vorlinID", vorlinID},
                           {"GetButton", name + "/Claim"},
                           {"checkMark", name + "/Check"}}}},
                        {"children",
                         {{{"name", "Claim"}, {"components", {{{"type", "Image"}}, {{"type", "Button"}}}}},
                          {{"name", "Check"}, {"active", false}}}}}})
              .dump());
    world->StepFrames(1);
    return Find(name)->GetComponent<VorlinPassItem>();
  }
  bool Claimable(const std::string& tile) {
    return Find(tile + "/Claim")->GetComponent<engine::Button>()->interactable;
  }
  int Events(const std::string& name) { return Count("Analytics event: " + name); }

  VorlinPassGlobal* global = nullptr;
  VorlinPassUI* track = nullptr;
  VorlinPassView* access = nullptr;
};

// The 2000 is the track's own maximum: the thresholds given in SetUp end at 300.
TEST_F(SeasonPassTest, AFreshProfileShowsNoneOf2000AndLevelZero) {
  EXPECT_EQ(TextAt("Pass/Value"), "0/2000");
  EXPECT_EQ(TextAt("Pass/Level"), "0");
  auto* slider = Find("Pass/Track")->GetComponent<engine::Slider>();
  EXPECT_EQ(slider->maxValue(), 2000);
  EXPECT_EQ(slider->value(), 0);
  // The slider only displays progress; the player must not be able to drag it.
  EXPECT_FALSE(slider->interactable);
}

TEST_F(SeasonPassTest, ThePassLevelIsTheHighestThresholdReached) {
  // The thresholds are 0, 100, 100 and 300. A threshold counts from its exact value, and of two
  // equal ones the first gives the level: 100 to 299 is level 1, and 300 jumps to 3.
  const std::pair<int, int> table[] = {{0, 0}, {99, 0}, {100, 1}, {150, 1}, {299, 1}, {300, 3}, {1999, 3}};
  for (auto [exp, level] : table) {
    data().playerData.experienceCurrent = exp;
    // LevelPass works from the profile each time, so no Refresh is needed here; the label and the
    // slider below do need one.
    EXPECT_EQ(track->LevelPass(), level) << exp;
  }
  data().playerData.experienceCurrent = 1234;
  track->Refresh();
  EXPECT_EQ(TextAt("Pass/Value"), "1234/2000");
  EXPECT_EQ(Find("Pass/Track")->GetComponent<engine::Slider>()->value(), 1234);
  // No threshold reached at all: level 0.
  track->vorlinLevelInfo = {{50}, {60}};
  data().playerData.experienceCurrent = 10;
  EXPECT_EQ(track->LevelPass(), 0);
}

TEST_F(SeasonPassTest, ATileUnlocksAtItsExperienceAndIsClaimedOnce) {
  // One point short of the tile's 100.
  data().playerData.experienceCurrent = 99;
  VorlinPassItem* tile = Tile("Coins", 100, 1, ItemType::chips, 250);
  EXPECT_FALSE(Claimable("Coins"));
  EXPECT_GE(ErrorCount("CheckClaim - false"), 1);
  // Called directly, past the disabled button: the claim has to check the experience itself.
  tile->GetSimpleItem();
  EXPECT_EQ(cash(), 0);

  data().playerData.experienceCurrent = 100;
  // The experience changed after the tile had started, so it is asked to look again.
  tile->CheckClaim();
  EXPECT_TRUE(Claimable("Coins"));
  EXPECT_FALSE(Shown("Coins/Check"));
  // Taken before the claim, to show that claiming refreshes the coin display exactly once.
  int banks = agentMenu->banks;
  tile->GetSimpleItem();
  EXPECT_EQ(cash(), 250);
  // Flag 1, because the tile was spawned with ItemID 1.
  EXPECT_TRUE((*data().vorlinPassData)[1].isClaimed);
  EXPECT_FALSE(Claimable("Coins"));
  EXPECT_TRUE(Shown("Coins/Check"));
  // Counted before the second tap, so this line comes from the tile checking itself again after
  // its own claim.
  EXPECT_EQ(ErrorCount("Already claimed"), 1);
  EXPECT_EQ(agentMenu->banks, banks + 1);

  // The flag, not the button, stops the second claim: the call goes straight to the tile and the
  // coins stay at 250.
  tile->GetSimpleItem();
  EXPECT_EQ(cash(), 250);
}

TEST_F(SeasonPassTest, AnAgentTileGrantsTheCharacterOnceThenHalfItsPrice) {
  data().playerData.experienceCurrent = 500;
  *data().AgentData = {AgentData{}};
  data().AgentData->front().name = "Scout";
  // The last argument picks entry 0 of the pass list, the Ranger; quantity plays no part for a
  // character.
  VorlinPassItem* first = Tile("Ranger", 0, 0, ItemType::agent, 0, 0);
  first->GetSimpleItem();
  ASSERT_EQ(data().AgentData->size(), 2u);
  EXPECT_EQ(data().AgentData->back().name, "Ranger");
  EXPECT_TRUE(data().AgentData->back().isBuy);
  EXPECT_EQ(data().AgentData->back().Damage, 200);
  // The new character is selected at once: index 1, behind the Scout.
  EXPECT_EQ(data().currentAgent, 1);
  EXPECT_FALSE(global->agents[0].isBuy);  // the pass list itself is not handed out

  // The same character from another tile, now owned: half of 1501.
  data().currentFraction = 1;
  // It has ItemID 2, whose flag is still unset. With the first tile's id it would be refused as
  // claimed before ownership mattered.
  VorlinPassItem* second = Tile("RangerAgain", 0, 2, ItemType::agent, 0, 0);
  second->GetSimpleItem();
  EXPECT_EQ(data().AgentData->size(), 2u);
  // Integer division: 1501 / 2 = 750, the odd coin is dropped.
  EXPECT_EQ(cash(), 750);
  EXPECT_TRUE((*data().vorlinPassData)[2].isClaimed);
}

TEST_F(SeasonPassTest, PotionAndKeyTiles) {
  data().playerData.experienceCurrent = 10;
  const struct {
    int vorlinID;
    Boosters want;
  } potions[] = {{0, {0, 3, 0, 0}}, {1, {0, 0, 0, 3}}, {2, {3, 0, 0, 0}}, {5, {0, 0, 0, 0}}};
  for (const auto& p : potions) {
    SCOPED_TRACE(p.vorlinID);
    // All four tiles share flag 0, so it is cleared together with the boosters before each one;
    // otherwise only the first could be claimed.
    data().boosters = {};
    (*data().vorlinPassData)[0].isClaimed = false;
    Tile("Potion" + std::to_string(p.vorlinID), 0, 0, ItemType::potion, 3, p.vorlinID)->GetSimpleItem();
    EXPECT_EQ(data().boosters, p.want);
    EXPECT_TRUE((*data().vorlinPassData)[0].isClaimed);  // also when nothing was granted
  }
  Tile("Keys", 0, 3, ItemType::cases, 2)->GetSimpleItem();
  EXPECT_EQ(data().playerData.keys, 2);

  // A type without a reward logs an error, yet the tile is used up.
  Tile("Odd", 0, 1, static_cast<ItemType>(7), 9)->GetSimpleItem();
  EXPECT_EQ(ErrorCount("Dublicate"), 1);
  EXPECT_TRUE((*data().vorlinPassData)[1].isClaimed);
}

TEST_F(SeasonPassTest, ATileBeyondTheSavedFlagsGrantsNothing) {
  data().playerData.experienceCurrent = 10;
  // Id 4 is one past the last of the four flags. The claim couldn't be recorded, so nothing may be
  // paid out.
  VorlinPassItem* tile = Tile("Lost", 0, 4, ItemType::chips, 100);
  tile->GetSimpleItem();
  EXPECT_EQ(cash(), 0);
  // The list has two characters, so entry 9 doesn't exist. Unlike the unmatched potion, this tile
  // stays unclaimed.
  VorlinPassItem* missing = Tile("NoAgent", 0, 0, ItemType::agent, 0, 9);
  missing->GetSimpleItem();
  EXPECT_FALSE((*data().vorlinPassData)[0].isClaimed);
  EXPECT_EQ(data().AgentData->size(), 0u);
}

TEST_F(SeasonPassTest, PremiumAccessWithTooFewAndEnoughCoins) {
  EXPECT_FALSE(Shown("Pass/Content"));
  EXPECT_TRUE(Shown("Pass/Price"));
  EXPECT_EQ(TextAt("Pass/Price/Label"), "1000");

  // One coin short: nothing is charged, and the player is told.
  cash() = 999;
  access->BuyAccess();
  EXPECT_EQ(cash(), 999);
  EXPECT_FALSE(data().playerData.premiumPassAccess);
  EXPECT_FALSE(Shown("Pass/Content"));
  EXPECT_TRUE(NotMoneyShown());
  EXPECT_EQ(Events("No enough money for Pass access"), 1);
  EXPECT_EQ(Events("Success Pass access"), 0);

  cash() = 1000;
  access->BuyAccess();
  EXPECT_EQ(cash(), 0);
  // Access is given as soon as the coins are taken, before the write is known to have succeeded.
  EXPECT_TRUE(data().playerData.premiumPassAccess);
  EXPECT_TRUE(Shown("Pass/Content"));
  EXPECT_FALSE(Shown("Pass/Price"));
  // Flush finishes the write, and the frame after it lets the result be handled. Without both, the
  // sale would not be in the log yet.
  SaveManager::Flush();
  world->StepFrames(1);  // the sale is logged once the file holds it
  EXPECT_EQ(Events("Success Pass access"), 1);

  // Bought once: another tap charges nothing.
  cash() = 1000;
  access->BuyAccess();
  EXPECT_EQ(cash(), 1000);
  EXPECT_EQ(Events("Success Pass access"), 1);
}

TEST_F(SeasonPassTest, PremiumAccessWhoseWriteFailsIsTakenBack) {
  cash() = 1000;
  // Must stay set until Flush has tried the write, and is reset right after, since it is static
  // and would fail later saves too.
  SaveManager::diskFullForTests = true;
  access->BuyAccess();
  // Shown at once, and hidden again only when the failure is handled in the frame below.
  EXPECT_TRUE(Shown("Pass/Content"));
  SaveManager::Flush();
  SaveManager::diskFullForTests = false;
  world->StepFrames(1);
  EXPECT_EQ(cash(), 1000);
  EXPECT_FALSE(data().playerData.premiumPassAccess);
  EXPECT_FALSE(Shown("Pass/Content"));
  EXPECT_TRUE(Shown("Pass/Price"));
  EXPECT_EQ(Events("Success Pass access"), 0);  // no sale
}

TEST_F(SeasonPassTest, TheTrackWaitsForThePassServices) {
  engine::GameObject* o = Find("Pass");
  o->SetActive(false);
  // Cleared while the object is off, so that switching it on again meets a missing instance. That
  // has to be reported once and must not crash.
  VorlinPassGlobal::instance = nullptr;
  o->SetActive(true);
  EXPECT_EQ(ErrorCount("Wait"), 1);
}

}  // namespace
