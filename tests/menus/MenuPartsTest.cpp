// The menu's shop parts as the menu scene places them (Menu/*.json), played
// through their buttons.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "engine/Application.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "menus/AgentShop.h"
#include "menus/VorlinPass.h"
#include "menus/VorlinShop.h"
#include "tests/menus/MenuWorld.h"
#include "ui_kit/BasePopupUI.h"

using nlohmann::json;

namespace {

// Each test spawns menu documents into the world that MenuWorld sets up, reaches objects by
// slash-separated paths, presses their buttons and then checks the profile data and the shown
// texts. The money is set right before a purchase, so the balance after it proves what was
// charged.
class MenuPartsTest : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    // The list of opened URLs is reached through static calls and does not belong to the world, so
    // it is emptied on both sides of a test. The gift test counts on this when it expects exactly
    // one URL.
    engine::Application::ClearOpenedUrls();
  }
  void TearDown() override {
    engine::Application::ClearOpenedUrls();
    MenuWorld::TearDown();
  }

  // Spawns documents and reports anything the spawn logged as a warning or error.
  void SpawnClean(const json& nodes) {
    // Entries logged before this spawn are skipped, so only what this spawn logs is judged.
    size_t before = log->Entries().size();
    Spawn(nodes.dump());
    auto entries = log->Entries();
    for (size_t i = before; i < entries.size(); ++i)
      EXPECT_LT(entries[i].level, engine::LogLevel::Warning) << entries[i].text;
  }
  // A failed ASSERT here leaves only this helper, and the test goes on. A button that is not
  // interactable fails the expectation but is still clicked.
  void Click(const std::string& path) {
    engine::GameObject* o = Find(path);
    ASSERT_TRUE(o) << path;
    auto* b = o->GetComponent<engine::Button>();
    ASSERT_TRUE(b) << path;
    EXPECT_TRUE(b->IsInteractable()) << path;
    b->Click();
  }
  // A path that finds nothing also gives false, so a false answer alone does not prove that the
  // object is there. An object that is found must carry a Button.
  bool Interactable(const std::string& path) {
    engine::GameObject* o = Find(path);
    return o && o->GetComponent<engine::Button>()->IsInteractable();
  }
  // The stage's showcases in catalogue order, as the faction menus list them.
  template <class ShowCase>
  std::vector<engine::Ref<ShowCase>> Showcases(const std::string& group, const std::vector<std::string>& names) {
    // The order of the names becomes the order of the list, and each name must exist in the
    // spawned stage because the result of Find is used directly.
    std::vector<engine::Ref<ShowCase>> out;
    for (const auto& n : names) out.push_back(Find("ShowcaseStage/" + group + "/" + n)->GetComponent<ShowCase>());
    return out;
  }
};

TEST_F(MenuPartsTest, AgentWorkshopFromStarterToUpgrade) {
  SpawnClean({{{"template", "Menu/ShowcaseStage"}}, {{"template", "Menu/AgentWorkshop"}}});
  agentMenu->Agents = Showcases<AgentShowCase>("Agents", {"Scout", "Striker", "Ranger"});
  AgentsShopManager* shop = AgentsShopManager::instance.get();
  ASSERT_TRUE(shop);
  ASSERT_EQ(shop->characters.size(), 3u);  // from Data/AgentCatalogue

  // The profile starts without agents here; this call adds the starter, which takes index 0.
  shop->FirstInit();
  ASSERT_EQ(data().AgentData->size(), 1u);
  EXPECT_EQ(data().AgentData->front().name, "Scout");

  // The shop: the starter's card is hidden, the Striker costs 1500.
  Find("AgentWorkshop/ShopPanel")->SetActive(true);
  EXPECT_FALSE(Shown("AgentWorkshop/ShopPanel/Cards/Scout"));
  EXPECT_EQ(TextAt("AgentWorkshop/ShopPanel/Cards/Striker/Price"), "1500");
  // Exactly the price, so a balance of 0 shows that it was taken in full.
  cash() = 1500;
  Click("AgentWorkshop/ShopPanel/Cards/Striker/BuyButton");
  EXPECT_EQ(cash(), 0);
  EXPECT_EQ(data().AgentData->back().name, "Striker");
  // The purchase also makes the new agent the current one: the Scout is 0, the Striker 1.
  EXPECT_EQ(data().currentAgent, 1);
  EXPECT_FALSE(Shown("AgentWorkshop/ShopPanel/Cards/Striker"));
  Click("AgentWorkshop/ShopPanel/CloseButton");
  EXPECT_FALSE(Shown("AgentWorkshop/ShopPanel"));
  EXPECT_EQ(agentMenu->inits, 1);

  // The roster: two rows unlocked; the Striker's opens its upgrade panel.
  Find("AgentWorkshop/RosterPanel")->SetActive(true);
  EXPECT_EQ(TextAt("AgentWorkshop/RosterPanel/Rows/Striker/Open/Level"), "LEVEL 1");
  EXPECT_TRUE(Interactable("AgentWorkshop/RosterPanel/Rows/Scout"));
  EXPECT_FALSE(Interactable("AgentWorkshop/RosterPanel/Rows/Ranger"));
  EXPECT_TRUE(Shown("AgentWorkshop/RosterPanel/Rows/Ranger/Locked"));
  Click("AgentWorkshop/RosterPanel/Rows/Striker");
  EXPECT_TRUE(Shown("AgentWorkshop/UpgradePanel"));
  EXPECT_FALSE(Shown("AgentWorkshop/RosterPanel"));
  EXPECT_TRUE(Shown("ShowcaseStage/Agents/Striker"));
  const std::string panel = "AgentWorkshop/UpgradePanel/Window";
  EXPECT_EQ(TextAt(panel + "/Name"), "STRIKER");
  EXPECT_EQ(TextAt(panel + "/UpgradeButton/Price"), "150");
  EXPECT_EQ(TextAt(panel + "/Damage/Value"), "160");

  cash() = 150;
  Click(panel + "/UpgradeButton");
  EXPECT_EQ(cash(), 0);
  // The numbers fit a tenth more damage, 160 to 176, and a price raised by 15 percent: 150 becomes
  // 172.5, shown below as 172.
  EXPECT_EQ(data().AgentData->back().Damage, 176);
  EXPECT_EQ(data().AgentData->back().Level, 2);
  EXPECT_EQ(TextAt(panel + "/UpgradeButton/Price"), "172");
  EXPECT_EQ(TextAt(panel + "/Level"), "2");

  // The purchase already left the Striker current, so the choice is moved back to the Scout;
  // otherwise the check after SelectButton would pass without the button doing anything.
  data().currentAgent = 0;
  Click(panel + "/SelectButton");
  EXPECT_EQ(data().currentAgent, 1);
  EXPECT_FALSE(Shown("AgentWorkshop/UpgradePanel"));
}

TEST_F(MenuPartsTest, VorlinWorkshopShortOfCoinsAndTheRosterClose) {
  SpawnClean({{{"template", "Menu/ShowcaseStage"}}, {{"template", "Menu/VorlinWorkshop"}},
              {{"template", "Menu/NotMoneyPanel"}}});
  vorlinMenu->Vorlinsts = Showcases<VorlinShowCase>("Vorlinsts", {"Drone", "Brute", "Stalker"});
  // The panel for a refused purchase hangs on the agent menu even when the Vorlin shop refuses, so
  // it is wired there.
  agentMenu->notmoneypanel = Find("NotMoneyPanel");
  VorlinShopManager::Instance->FirstInit();
  Find("VorlinWorkshop/ShopPanel")->SetActive(true);

  cash() = 1499;
  Click("VorlinWorkshop/ShopPanel/Cards/Brute/BuyButton");
  EXPECT_EQ(cash(), 1499);
  // The one entry is the starter from FirstInit; a refused purchase adds nothing and takes no
  // coins.
  EXPECT_EQ(data().VorlinData->size(), 1u);
  EXPECT_TRUE(Shown("NotMoneyPanel"));
  Click("NotMoneyPanel/Window/OkButton");
  EXPECT_FALSE(Shown("NotMoneyPanel"));

  Find("VorlinWorkshop/RosterPanel")->SetActive(true);
  // Earlier steps may have raised the counter, so closing the roster is measured as a difference
  // of one.
  int activations = vorlinMenu->activations;
  Click("VorlinWorkshop/RosterPanel/CloseButton");
  EXPECT_FALSE(Shown("VorlinWorkshop/RosterPanel"));
  EXPECT_EQ(vorlinMenu->activations, activations + 1);
}

TEST_F(MenuPartsTest, BoosterShopSellsAtTheDataPrice) {
  // Set before the spawn; with this fraction it is the Vorlin menu that is initialised once by the
  // time the shop has closed.
  data().currentFraction = 1;
  SpawnClean({{{"template", "Menu/BoosterShop"}}});
  Find("BoosterShop")->SetActive(true);
  cash() = 100;
  Click("BoosterShop/Window/Cards/SecondLife/BuyButton");
  EXPECT_EQ(cash(), 0);
  EXPECT_EQ(data().boosters.secondlifeBooster, 1);
  EXPECT_EQ(TextAt("BoosterShop/Window/Cards/SecondLife/Count"), "1");
  // The other card stays at 0, so the purchase reached only its own booster.
  EXPECT_EQ(TextAt("BoosterShop/Window/Cards/Shield/Count"), "0");
  Click("BoosterShop/Window/CloseButton");
  EXPECT_FALSE(Shown("BoosterShop"));
  EXPECT_EQ(vorlinMenu->inits, 1);
}

TEST_F(MenuPartsTest, RewardsPopupPaysAGiftAndAPromoCode) {
  SpawnClean({{{"template", "Menu/GiftsAndPromo"}}});
  EXPECT_FALSE(Shown("GiftsAndPromo"));
  Find("GiftsAndPromo")->GetComponent<UIPopups::BasePopupUI>()->Show(true);
  world->StepFrames(30);
  ASSERT_TRUE(data().taskList);
  EXPECT_EQ(data().taskList->size(), 3u);

  // Screen y grows upwards here: yMax is a card's top edge and y its bottom edge.
  auto top = [&](const char* gift) {
    return Find(std::string("GiftsAndPromo/Window/Gifts/List/") + gift)->GetComponent<engine::RectTransform>()
        ->ScreenRect().yMax();
  };
  // The shown cards stand one under the other, none over another.
  auto stacked = [&](std::vector<const char*> shown) {
    // Writing i + 1 < size keeps an empty list from wrapping below zero. Cards may touch, since
    // the lower one's top may equal the upper one's bottom.
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
      float bottomOfUpper = Find(std::string("GiftsAndPromo/Window/Gifts/List/") + shown[i])
                                ->GetComponent<engine::RectTransform>()->ScreenRect().y;
      EXPECT_LE(top(shown[i + 1]), bottomOfUpper) << shown[i + 1] << " lies under " << shown[i];
    }
  };
  stacked({"Gift0", "Gift1", "Gift2"});
  // Taken before the gift is collected, because Gift2 has to move up to this very height.
  float secondTop = top("Gift1");
  Click("GiftsAndPromo/Window/Gifts/List/Gift1/OpenButton");
  EXPECT_EQ(cash(), 150);
  EXPECT_EQ(engine::Application::OpenedUrls().size(), 1u);
  EXPECT_FALSE(Shown("GiftsAndPromo/Window/Gifts/List/Gift1"));
  world->StepFrames(2);
  EXPECT_FLOAT_EQ(top("Gift2"), secondTop) << "the list closes up over the collected gift";
  stacked({"Gift0", "Gift2"});

  // The spaces around the code show that they do not stop it from being accepted.
  Find("GiftsAndPromo/Window/Promo/Input")->GetComponent<engine::InputField>()->SetText(" welcome ");
  Click("GiftsAndPromo/Window/Promo/ApplyButton");
  // The gift's 150 plus 500 for the code.
  EXPECT_EQ(cash(), 650);
  EXPECT_EQ(TextAt("GiftsAndPromo/Window/Promo/Result"), "PROMO ACTIVE!");
  EXPECT_EQ(Find("GiftsAndPromo/Window/Promo/Input")->GetComponent<engine::InputField>()->text(), "")
      << "an accepted code leaves the field";
  // The same code a second time is refused and pays nothing, so the balance stays at 650.
  Find("GiftsAndPromo/Window/Promo/Input")->GetComponent<engine::InputField>()->SetText("welcome");
  Click("GiftsAndPromo/Window/Promo/ApplyButton");
  EXPECT_EQ(TextAt("GiftsAndPromo/Window/Promo/Result"), "PROMO NOT ACTIVE.");
  EXPECT_EQ(cash(), 650);

  Click("GiftsAndPromo/Window/CloseButton");
  world->StepFrames(30);
  EXPECT_FALSE(Shown("GiftsAndPromo"));
}

TEST_F(MenuPartsTest, SeasonPassBehindItsPriceThenTheTiles) {
  *data().vorlinPassData = std::vector<VorlinPassData>(30);
  SpawnClean({{{"name", "PassCanvas"},
               {"components", {{{"type", "Canvas"}}}},
               {"children", {{{"template", "Menu/SeasonPass"}}}}}});
  world->StepFrames(1);
  const std::string pass = "PassCanvas/SeasonPass";
  EXPECT_FALSE(Shown(pass + "/Content"));
  EXPECT_TRUE(Shown(pass + "/PriceHolder"));
  EXPECT_EQ(TextAt(pass + "/PriceHolder/Window/BuyButton/Price"), "1500");
  EXPECT_EQ(TextAt(pass + "/Track/Value"), "0/2000");

  cash() = 1500;
  Click(pass + "/PriceHolder/Window/BuyButton");
  EXPECT_TRUE(data().playerData.premiumPassAccess);
  EXPECT_TRUE(Shown(pass + "/Content"));
  EXPECT_FALSE(Shown(pass + "/PriceHolder"));

  // 160 points: the first two tiles (50 and 150) can be claimed, the third (250) not.
  data().playerData.experienceCurrent = 160;
  // The experience was written straight into the data, so the pass is switched off and on to make
  // it read the new value.
  Find(pass)->SetActive(false);
  Find(pass)->SetActive(true);
  const std::string tiles = pass + "/Content/Viewport/Tiles/";
  EXPECT_EQ(TextAt(pass + "/Track/Value"), "160/2000");
  EXPECT_FALSE(Interactable(tiles + "Tile02/ClaimButton"));
  Click(tiles + "Tile00/ClaimButton");
  Click(tiles + "Tile01/ClaimButton");
  // Buying the pass used up the 1500, so these 200 coins come from the two claimed tiles.
  EXPECT_EQ(cash(), 200);
  EXPECT_EQ(data().boosters.energyBooster, 1);
  EXPECT_TRUE(Shown(tiles + "Tile00/Check"));
  EXPECT_FALSE(Interactable(tiles + "Tile00/ClaimButton"));
  EXPECT_TRUE((*data().vorlinPassData)[1].isClaimed);
}

// Every pass tile keeps its flag inside the list of flags the menu scene's
// profile seeds a new save with.
TEST_F(MenuPartsTest, PassTilesFitTheProfilesFlags) {
  std::string scene;
  ASSERT_TRUE(engine::Resources::ReadAssetFile("scenes/Main.json", scene));
  // Stays 0 if the scene has no Player with flags, which makes the last check fail instead of
  // passing unnoticed.
  size_t flags = 0;
  const json main = json::parse(scene);
  for (const json& node : main["objects"]) {
    for (const json& c : node.value("components", json::array()))
      if (c.value("type", "") == "Player") flags = c.value("vorlinPassData", json::array()).size();
  }
  SpawnClean({{{"name", "PassCanvas"},
               {"components", {{{"type", "Canvas"}}}},
               {"children", {{{"template", "Menu/SeasonPass"}}}}}});
  std::set<int> ids;
  // The tiles lie under Content, which is hidden until the pass is bought, so inactive objects
  // have to be searched too.
  for (auto* tile : world->FindObjectsOfType<VorlinPassItem>(true)) {
    // The insert reports false for an ID already seen: two tiles with one ID would share a claimed
    // flag.
    EXPECT_TRUE(ids.insert(tile->ItemID).second) << tile->ItemName;
    EXPECT_GE(tile->ItemID, 0);
    // The track ends at 2000, and a tile asking for exactly 2000 fails here as well.
    EXPECT_LT(tile->expToClaim, 2000) << tile->ItemName << " could never be claimed";
  }
  EXPECT_EQ(ids.size(), 20u);
  // The set is sorted, so its last element is the largest ID. IDs index the flags from 0: a
  // largest ID of 19 needs at least 20 flags.
  EXPECT_LT(*ids.rbegin(), static_cast<int>(flags));
}

}  // namespace
