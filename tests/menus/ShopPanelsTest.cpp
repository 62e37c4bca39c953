// The booster shop, the link gifts and the promo codes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/SaveManager.h"
#include "engine/Application.h"
#include "engine/ui/InputField.h"
#include "menus/BoosterManager.h"
#include "menus/GiftManager.h"
#include "menus/PromoCodeManager.h"
#include "menus/PromoText.h"
#include "tests/menus/MenuWorld.h"

using nlohmann::json;

namespace {

// Each Spawn helper builds a small scene as JSON, spawns it and returns the component under test.
// References inside the JSON are paths from the root object, such as "Boosters/Shield", so
// renaming a child means changing the paths that name it, in the helpers and in the tests.
class ShopPanelsTest : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    // The list of opened links is static and outlives a test, so it is emptied before and after
    // each one. The gift tests compare the whole list.
    engine::Application::ClearOpenedUrls();
  }
  void TearDown() override {
    engine::Application::ClearOpenedUrls();
    MenuWorld::TearDown();
  }

  // The labels start as "-", so a number read from one later was written by the shop. A test picks
  // the price and sets the coins itself.
  BoosterManager* SpawnBoosters(int price) {
    json counts = json::array();
    for (const char* n : {"Shield", "Energy", "Speed", "Secondlife"})
      counts.push_back({{"name", n}, {"components", {{{"type", "Text"}, {"text", "-"}}}}});
    // The four faction panels start hidden, and a panel seen later was therefore opened by the
    // code under test.
    json faction = json::array();
    for (const char* n : {"AgentMain", "AgentCanvas", "VorlinMain", "VorlinCanvas"})
      faction.push_back({{"name", n}, {"active", false}});
    Spawn(json::array({{{"name", "Faction"}, {"children", faction}},
                       {{"name", "Boosters"},
                        {"components",
                         {{{"type", "BoosterManager"},
                           {"price", price},
                           {"shieldCountText", "Boosters/Shield"},
                           {"energyCountText", "Boosters/Energy"},
                           {"speedCountText", "Boosters/Speed"},
                           {"secondlifeCountText", "Boosters/Secondlife"}}}},
                        {"children", counts}}})
              .dump());
    // No frame is stepped here, unlike in the gift and promo helpers. The panel pointers are set
    // by hand before the caller uses the shop.
    auto* boosters = Find("Boosters")->GetComponent<BoosterManager>();
    // The faction panels live in another document of the menu scene.
    boosters->mainPanelAgent = Find("Faction/AgentMain");
    boosters->AgentCanvas = Find("Faction/AgentCanvas");
    boosters->mainPanelVorlin = Find("Faction/VorlinMain");
    boosters->VorlinCanvas = Find("Faction/VorlinCanvas");
    return boosters;
  }

  // Link i belongs to card i, so OpenLink(2) concerns "Gifts/Card2". A test that wants a saved
  // gift list must put it into data() before calling this, because the manager decides at its
  // start whether to seed the list.
  GiftManager* SpawnGifts(const json& links) {
    json cards = json::array(), refs = json::array();
    for (size_t i = 0; i < links.size(); ++i) {
      cards.push_back({{"name", "Card" + std::to_string(i)}});
      refs.push_back("Gifts/Card" + std::to_string(i));
    }
    Spawn(json::array({{{"name", "Gifts"},
                        {"components", {{{"type", "GiftManager"}, {"links", links}, {"rewardCards", refs}}}},
                        {"children", cards}}})
              .dump());
    // Callers check the list and the cards as soon as they have the manager, so it gets a frame to
    // start up first.
    world->StepFrames(1);
    return Find("Gifts")->GetComponent<GiftManager>();
  }

  // As with the gifts, a saved code list has to be in data() before this call. The first code of
  // that list is compared with valueToClean at start-up, and the outcome decides whether the list
  // is kept or replaced by codes.
  PromoCodeManager* SpawnPromo(const std::string& valueToClean, const json& codes) {
    Spawn(json::array({{{"name", "Promo"},
                        {"components",
                         {{{"type", "PromoCodeManager"},
                           {"promoCodeInput", "Promo/Input"},
                           {"resultText", "Promo/Result"},
                           {"valueToClean", valueToClean},
                           {"validPromoCodes", codes}}}},
                        {"children",
                         {{{"name", "Input"}, {"components", {{{"type", "InputField"}}}}},
                          {{"name", "Result"}, {"components", {{{"type", "Text"}}}}}}}}})
              .dump());
    world->StepFrames(1);
    return Find("Promo")->GetComponent<PromoCodeManager>();
  }

  // Every gift gets id 0, so the tests tell gifts apart by their index in the list. isActive is
  // true while the gift can still be collected.
  static json Gift(const std::string& link, int reward, bool active = true) {
    return {{"link", link}, {"id", 0}, {"reward", reward}, {"isActive", active}};
  }
  // Here isActive has the opposite sense to a gift's: false means the code can still be used, true
  // that it has been redeemed.
  static json Code(const std::string& code, int amount, bool redeemed = false) {
    return {{"validPromoCode", code}, {"amount", amount}, {"isActive", redeemed}};
  }

  // This only fills the field. Nothing is redeemed until the test calls ApplyPromoCode.
  void Type(const std::string& text) { Find("Promo/Input")->GetComponent<engine::InputField>()->SetText(text); }
  engine::Text* Result() { return Find("Promo/Result")->GetComponent<engine::Text>(); }
};

TEST_F(ShopPanelsTest, EachBoosterCostsThePriceAndOneCoinShortBuysNothing) {
  BoosterManager* shop = SpawnBoosters(100);
  // Pointers to members let one loop run the same checks on four methods and four counters.
  struct Kind {
    void (BoosterManager::*buy)();
    int Boosters::*count;
    const char* label;
  };
  // Each row ties a buy method to the counter and the label it must change, so a method wired to
  // another booster's counter fails its own row.
  const Kind kinds[] = {{&BoosterManager::BuyShieldBooster, &Boosters::shieldBooster, "Boosters/Shield"},
                        {&BoosterManager::BuyEnergyBooster, &Boosters::energyBooster, "Boosters/Energy"},
                        {&BoosterManager::BuySpeedBooster, &Boosters::speedBooster, "Boosters/Speed"},
                        {&BoosterManager::BuySecondlifeBooster, &Boosters::secondlifeBooster, "Boosters/Secondlife"}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.label);
    // The previous round ends with a refused purchase that leaves this notice showing, so it is
    // hidden before the successful one is checked.
    Find("Menus/NotMoney")->SetActive(false);
    Boosters before = data().boosters;
    // Exactly the price is enough: 100 coins at a price of 100 leave 0.
    cash() = 100;
    (shop->*k.buy)();
    EXPECT_EQ(cash(), 0);
    EXPECT_EQ(data().boosters.*k.count, before.*k.count + 1);
    EXPECT_EQ(TextAt(k.label), std::to_string(data().boosters.*k.count));
    EXPECT_FALSE(NotMoneyShown());

    // One coin below the price, the purchase is refused: the 99 coins and the count stay as they
    // were, and the notice appears.
    cash() = 99;
    (shop->*k.buy)();
    EXPECT_EQ(cash(), 99);
    EXPECT_EQ(data().boosters.*k.count, before.*k.count + 1);
    EXPECT_TRUE(NotMoneyShown());
  }
  // Comparing the whole struct also catches a purchase that raised a second counter along with its
  // own.
  EXPECT_EQ(data().boosters, (Boosters{1, 1, 1, 1}));
}

// A purchase shows at once and is undone when its save fails. Two shields at 100 take the count
// from 2 to 4, and after the failure both are taken back and the full 250 coins return.
TEST_F(ShopPanelsTest, ABoosterWhoseWriteFailsIsTakenBack) {
  BoosterManager* shop = SpawnBoosters(100);
  data().boosters.shieldBooster = 2;
  cash() = 250;
  // The flag is static, so it has to be cleared again within the test or later tests would fail to
  // save too.
  SaveManager::diskFullForTests = true;
  shop->BuyShieldBooster();
  shop->BuyShieldBooster();
  EXPECT_EQ(TextAt("Boosters/Shield"), "4");
  // The flush comes while the disk still counts as full, so the pending writes meet the failure.
  // Clearing the flag first would let them succeed.
  SaveManager::Flush();
  SaveManager::diskFullForTests = false;
  // The undone purchase is checked after a frame, once the game has had a chance to act on the
  // failed write.
  world->StepFrames(1);
  EXPECT_EQ(cash(), 250);
  EXPECT_EQ(data().boosters.shieldBooster, 2);
  EXPECT_EQ(TextAt("Boosters/Shield"), "2");
}

// With a price of -50, a bare check for enough coins would pass with 10, and subtracting the price
// would raise them to 60. The purchase must be refused instead.
TEST_F(ShopPanelsTest, ANegativeBoosterPriceNeverPays) {
  BoosterManager* shop = SpawnBoosters(-50);
  cash() = 10;
  shop->BuyEnergyBooster();
  EXPECT_EQ(cash(), 10);
  EXPECT_EQ(data().boosters.energyBooster, 0);
}

TEST_F(ShopPanelsTest, BoosterLabelsRefreshTheCurrentFactionsCoins) {
  BoosterManager* shop = SpawnBoosters(100);
  data().currentFraction = 1;
  // The counters are read before the call and compared by difference, since spawning may already
  // have raised them.
  int agentBanks = agentMenu->banks, vorlinBanks = vorlinMenu->banks;
  shop->UpdateUI();
  EXPECT_EQ(vorlinMenu->banks, vorlinBanks + 1);
  EXPECT_EQ(agentMenu->banks, agentBanks);
  data().currentFraction = 2;
  shop->UpdateUI();
  // The value 2 stands for neither faction, so the second call refreshes nobody and the sum is
  // still just one above the start, from the first call.
  EXPECT_EQ(vorlinMenu->banks + agentMenu->banks, vorlinBanks + agentBanks + 1);
}

TEST_F(ShopPanelsTest, ClosingTheBoosterShopReturnsToTheFactionMenu) {
  struct Case {
    int fraction;
    std::vector<std::string> shown;
    int agentInits, vorlinInits;
  };
  // Fraction 0 opens the agent panels, 1 the Vorlin panels, and 2 opens none, though the shop
  // still closes.
  const Case cases[] = {{0, {"Faction/AgentMain", "Faction/AgentCanvas"}, 1, 0},
                        {1, {"Faction/VorlinMain", "Faction/VorlinCanvas"}, 0, 1},
                        {2, {}, 0, 0}};
  BoosterManager* shop = SpawnBoosters(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    for (const char* n : {"AgentMain", "AgentCanvas", "VorlinMain", "VorlinCanvas"})
      Find(std::string("Faction/") + n)->SetActive(false);
    agentMenu->inits = vorlinMenu->inits = 0;
    // The case before closed the shop, so it is opened again; otherwise the check that it closes
    // would prove nothing.
    Find("Boosters")->SetActive(true);
    data().currentFraction = c.fraction;
    shop->ClosePanel();
    for (const char* n : {"AgentMain", "AgentCanvas", "VorlinMain", "VorlinCanvas"}) {
      std::string path = std::string("Faction/") + n;
      // Comparing with membership in the list checks both directions: the expected panels are
      // shown and the others stay hidden.
      EXPECT_EQ(Shown(path), std::find(c.shown.begin(), c.shown.end(), path) != c.shown.end()) << path;
    }
    EXPECT_EQ(agentMenu->inits, c.agentInits);
    EXPECT_EQ(vorlinMenu->inits, c.vorlinInits);
    EXPECT_FALSE(Shown("Boosters"));
  }
}

TEST_F(ShopPanelsTest, AGiftPaysOnceAndItsLinkOpensEveryTime) {
  GiftManager* gifts = SpawnGifts({Gift("https://a.example/1", 10), Gift("https://a.example/2", 20),
                                   Gift("https://a.example/3", 30)});
  ASSERT_TRUE(data().taskList);
  ASSERT_EQ(data().taskList->size(), 3u);
  cash() = 5;

  // The first opening pays 30 on top of 5, which makes 35. The second pays nothing but still opens
  // the link, so the address is recorded twice.
  gifts->OpenLink(2);
  gifts->OpenLink(2);

  EXPECT_EQ(cash(), 35);
  EXPECT_EQ(engine::Application::OpenedUrls(), (std::vector<std::string>{"https://a.example/3", "https://a.example/3"}));
  // A paid gift is marked in two ways, as inactive and with its reward set to 0.
  EXPECT_FALSE((*data().taskList)[2].isActive);
  EXPECT_EQ((*data().taskList)[2].reward, 0);
  EXPECT_FALSE(Shown("Gifts/Card2"));
  EXPECT_TRUE(Shown("Gifts/Card1"));
  EXPECT_EQ(agentMenu->banks, 2);  // the faction refresh after each opening
}

TEST_F(ShopPanelsTest, TheGiftListIsSeededOnceAndPaidCardsStayHidden) {
  // Two saved entries meet three links from the scene. Entry 0 is already paid and hides its card,
  // while entry 1 is still open.
  auto saved = std::make_shared<std::vector<Tasks>>();
  saved->push_back({"https://a.example/old", 0, 0, false});
  saved->push_back({"https://a.example/open", 1, 40, true});
  data().taskList = saved;

  GiftManager* gifts = SpawnGifts({Gift("https://a.example/new", 99), Gift("https://a.example/new2", 99),
                                   Gift("https://a.example/new3", 99)});

  // These are shared pointers, so the check is for the very same list object and not merely equal
  // contents.
  EXPECT_EQ(data().taskList, saved);  // a profile that has a list keeps it
  EXPECT_FALSE(Shown("Gifts/Card0"));
  EXPECT_TRUE(Shown("Gifts/Card1"));
  // The saved entry counts, not the scene's: 40 coins are paid instead of 99, and the saved link
  // is opened.
  gifts->OpenLink(1);
  EXPECT_EQ(cash(), 40);
  EXPECT_EQ(engine::Application::OpenedUrls().back(), "https://a.example/open");
}

TEST_F(ShopPanelsTest, GiftsOutsideTheListWithoutAWebLinkOrWhoseLinkDoesNotOpenPayNothing) {
  GiftManager* gifts = SpawnGifts({Gift("file:///etc/passwd", 50), Gift("https://a.example/ok", 10)});
  // Gift 0 has a reward but no web link, 5 lies past the end of a list of two, and -1 lies before
  // its start. None of them may pay or open anything.
  gifts->OpenLink(0);
  gifts->OpenLink(5);
  gifts->OpenLink(-1);
  EXPECT_EQ(cash(), 0);
  EXPECT_TRUE(engine::Application::OpenedUrls().empty());
  EXPECT_TRUE((*data().taskList)[0].isActive);

  // A web link that does not open (no opener in this run, or the opener
  // refused it) pays nothing and leaves the gift to collect.
  for (bool opener : {false, true}) {
    SCOPED_TRACE(opener ? "the opener refuses" : "no opener");
    // A null handler gives the run without an opener; the lambda gives an opener that turns every
    // link down.
    engine::Application::SetUrlHandler(
        opener ? engine::Application::UrlHandler([](const std::string&) { return false; }) : nullptr);
    gifts->OpenLink(1);
    EXPECT_EQ(cash(), 0);
    EXPECT_TRUE((*data().taskList)[1].isActive);
    EXPECT_TRUE(Shown("Gifts/Card1"));
    EXPECT_TRUE(log->Contains(">>> OpenLink: the link of gift 1 did not open; nothing is paid", engine::LogLevel::Error));
  }
  // A web link needs something after the scheme and no space inside, and the scheme may be in
  // capitals.
  EXPECT_FALSE(engine::Application::IsWebLink("https://"));
  EXPECT_FALSE(engine::Application::IsWebLink("https://a.example/x y"));
  EXPECT_TRUE(engine::Application::IsWebLink("HTTPS://a.example/"));
}

TEST_F(ShopPanelsTest, PromoCodesAreTrimmedCaseBlindAndRedeemedOnce) {
  PromoCodeManager* promo = SpawnPromo("ABC", {Code("ABC", 100), Code("XYZ", 50)});
  // The steps share one profile and run in order, so cash is a running total: " abc " gives 100,
  // its repeat nothing, and "xyz" brings it to 150. Blank input is refused, and so is "ABCD",
  // because a code has to match as a whole.
  const struct {
    const char* typed;
    bool redeemed;
    int cash;
  } steps[] = {{" abc ", true, 100}, {"abc", false, 100}, {"xyz", true, 150}, {"", false, 150},
               {"   ", false, 150}, {"ABCD", false, 150}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.typed);
    Type(s.typed);
    promo->ApplyPromoCode();
    EXPECT_EQ(cash(), s.cash);
    EXPECT_EQ(Result()->text, s.redeemed ? "PROMO ACTIVE!" : "PROMO NOT ACTIVE.");
    EXPECT_EQ(Result()->color, s.redeemed ? engine::Color(0, 1, 0, 1) : engine::Color(1, 0, 0, 1));
    // An accepted code leaves the field; a refused one stays to be corrected.
    EXPECT_EQ(Find("Promo/Input")->GetComponent<engine::InputField>()->text(), s.redeemed ? "" : s.typed);
  }
  ASSERT_TRUE(data().promoList);
  EXPECT_TRUE((*data().promoList)[0].isActive);
  EXPECT_TRUE((*data().promoList)[1].isActive);
}

TEST_F(ShopPanelsTest, APromoCodeRedeemedByTheVorlinRefreshesTheAgentCoins) {
  data().currentFraction = 1;
  PromoCodeManager* promo = SpawnPromo("ABC", json::array({Code("ABC", 100)}));
  // Read after the spawn, so that any refresh during start-up is left out of the difference.
  int agentBanks = agentMenu->banks, vorlinBanks = vorlinMenu->banks;
  EXPECT_TRUE(promo->IsValidPromoCode("ABC"));
  // With currentFraction at 1 the booster shop refreshes the Vorlin menu, but redeeming a code
  // refreshes the agent menu.
  EXPECT_EQ(agentMenu->banks, agentBanks + 1);
  EXPECT_EQ(vorlinMenu->banks, vorlinBanks);
}

TEST_F(ShopPanelsTest, TheSavedCodeListIsKeptWhileItsFirstCodeIsValueToClean) {
  // The list starts with "ABC", the same as valueToClean, so it is kept, and the redeemed flag on
  // that code survives.
  auto saved = std::make_shared<std::vector<PromoList>>(std::vector<PromoList>{{"ABC", 100, true}, {"XYZ", 50, false}});
  data().promoList = saved;
  PromoCodeManager* promo = SpawnPromo("ABC", {Code("ABC", 100), Code("XYZ", 50)});
  // The manager and the profile share one list object, which is why redeeming "xyz" shows up in
  // saved below.
  EXPECT_EQ(promo->validPromoCodes, saved);
  EXPECT_FALSE(promo->IsValidPromoCode("abc"));
  EXPECT_TRUE(promo->IsValidPromoCode("xyz"));
  EXPECT_TRUE((*saved)[1].isActive);
}

TEST_F(ShopPanelsTest, ANewFirstCodeReplacesTheSavedListAndResetsItsFlags) {
  // The saved list starts with "OLD" and valueToClean is "NEW", so the list is replaced. "OLD"
  // comes back unredeemed and pays its 100 coins a second time.
  data().promoList = std::make_shared<std::vector<PromoList>>(std::vector<PromoList>{{"OLD", 100, true}});
  PromoCodeManager* promo = SpawnPromo("NEW", {Code("NEW", 70), Code("OLD", 100)});
  ASSERT_EQ(data().promoList->size(), 2u);
  EXPECT_EQ(data().promoList, promo->validPromoCodes);
  EXPECT_TRUE(promo->IsValidPromoCode("old"));
  EXPECT_EQ(cash(), 100);
  // The file was rewritten with the new list at that start.
  profile->SaveAll().Wait();
  // This reads a fresh copy from storage, so the checks cover what was written and not the list in
  // memory.
  Data reloaded = SaveManager::LoadData();
  ASSERT_TRUE(reloaded.promoList);
  EXPECT_EQ(reloaded.promoList->front().validPromoCode, "NEW");
  EXPECT_TRUE((*reloaded.promoList)[1].isActive);
}

TEST_F(ShopPanelsTest, PromoTextRules) {
  EXPECT_EQ(PromoText::Trim("\t abc \n"), "abc");
  // The literals are split because a hex escape takes in every hex digit that follows it: without
  // the break, the letter a would become part of \xA0.
  EXPECT_EQ(PromoText::Trim("\xC2\xA0" "a b" "\xE3\x80\x80"), "a b");  // no-break and ideographic spaces
  EXPECT_EQ(PromoText::Trim("  "), "");
  EXPECT_TRUE(PromoText::EqualsIgnoreCase("Vorlin", "vORLIN"));
  // Case is ignored beyond ASCII as well, on letters that take two bytes in UTF-8.
  EXPECT_TRUE(PromoText::EqualsIgnoreCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));        // été / ÉTÉ
  EXPECT_TRUE(PromoText::EqualsIgnoreCase("\xD0\xBA\xD0\xBE\xD0\xB4", "\xD0\x9A\xD0\x9E\xD0\x94"));  // код / КОД
  EXPECT_FALSE(PromoText::EqualsIgnoreCase("abc", "abd"));
  // A prefix is not a match, so the lengths count too.
  EXPECT_FALSE(PromoText::EqualsIgnoreCase("abc", "ab"));
}

}  // namespace
