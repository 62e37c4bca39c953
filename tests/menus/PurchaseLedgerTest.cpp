// Purchases that overlap with writes that fail, hang and then fail, or
// succeed: the coins plus the price of every good owned never fall, the
// selection always names a roster entry, and each take-back is told.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/SaveManager.h"
#include "engine/Time.h"
#include "menus/AgentShop.h"
#include "menus/BoosterManager.h"
#include "menus/VorlinPass.h"
#include "tests/core/HeldWriter.h"
#include "tests/menus/MenuWorld.h"
#include "tests/menus/Workshops.h"

using nlohmann::json;

namespace {

// The coins each scenario and round starts with. Both checks measure against it: buying one
// booster leaves 4900 coins and goods worth 100, which is 5000 again.
constexpr int kStart = 5000;
// This price and the pass price go into the spawned components as well as into Worth, so the shop
// and the ledger count with the same numbers.
constexpr int kBoosterPrice = 100;
constexpr int kPassPrice = 1000;

// Plays the shop, the upgrades, the boosters and the pass against one profile and keeps a ledger
// of coins and goods. Fresh resets the profile, the action helpers buy through the real menu
// components, and a HeldWriter decides how each save ends. CheckLedger holds at any moment between
// frames, while CheckSettled asks for exact equality and needs SettleAll to have run first.
class PurchaseLedgerTest : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    // The order matters: Buy and Upgrade pass a position in this list on as the index of the
    // character, and Fresh takes index 0 as the owned starter.
    catalogue = {workshops::Character("Scout", 0), workshops::Character("Striker", 1500),
                 workshops::Character("Ranger", 900)};
    Spawn(json::array({workshops::Workshop("AgentWorkshop", true, catalogue),
                       {{"name", "Boosters"}, {"components", {{{"type", "BoosterManager"}, {"price", kBoosterPrice}}}}},
                       {{"name", "Pass"},
                        {"components", {{{"type", "VorlinPassView"}, {"price", kPassPrice}}}},
                        {"children", {{{"name", "Content"}}, {{"name", "Price"}}}}}})
              .dump());
    shop = AgentsShopManager::instance.get();
    boosters = Find("Boosters")->GetComponent<BoosterManager>();
    pass = Find("Pass")->GetComponent<VorlinPassView>();
    upgrade = Find("AgentWorkshop")->GetComponent<AgentUpgradeView>();
    roster = Find("AgentWorkshop/Roster")->GetComponent<AgentsInventoryView>();
    // Filled in catalogue order, so that an index means the same character in the shop, the menu
    // and the roster.
    for (const json& c : catalogue)
      agentMenu->Agents.push_back(
          Find("AgentWorkshop/Stage/" + c["name"].get<std::string>())->GetComponent<AgentShowCase>());
    roster->Agents = agentMenu->Agents;
    // The hook is static and the replacement captures this fixture, so the old one is kept here
    // for TearDown to put back before the fixture goes away.
    toastHook = Player::ShowToast;
    // A banner that shows each message for half a second and is busy meanwhile,
    // also with messages of the menus (busyUntil set by the test).
    Player::ShowToast = [this](const std::string& text) -> std::function<Player::ToastState()> {
      // An empty function tells the caller that the banner was busy. The message is then not added
      // to told, so a take-back counts as told only if it is offered again later.
      if (engine::Time::frameCount() < busyUntil) return nullptr;
      told.push_back(text);
      busyUntil = engine::Time::frameCount() + 30;
      // Copied, because busyUntil moves on with the next message. A text accepted at frame 100 is
      // Showing through frame 129 and Seen from 130, whatever comes after it.
      long until = busyUntil;
      return [until] {
        return engine::Time::frameCount() < until ? Player::ToastState::Showing : Player::ToastState::Seen;
      };
    };
  }
  void TearDown() override {
    Player::ShowToast = toastHook;
    MenuWorld::TearDown();
  }

  // Puts the profile back to one owned character, no goods and 5000 coins, and gets that onto the
  // disk before anything is bought. An ASSERT here leaves only this method, not the calling test.
  void Fresh() {
    data().playerData.firstInitAgent = false;
    *data().AgentData = {};
    data().AgentData->push_back(shop->GetCharacter(0));
    data().AgentData->back().isBuy = true;
    data().currentAgent = 0;
    data().boosters = {};
    data().playerData.premiumPassAccess = false;
    cash() = kStart;
    SaveManager::Flush();
    ASSERT_TRUE(profile->SaveAll().Wait());
    world->StepFrames(1);
    // Cleared last, after the save and a frame, so that messages from the reset are not counted as
    // take-backs or sales.
    told.clear();
    log->Clear();
  }

  // What the coins bought, at the prices paid.
  int Worth(const Data& d) const {
    // Boosters count one by one, the pass once: two boosters and the pass come to 2 * 100 + 1000 =
    // 1200.
    int worth = d.boosters.shieldBooster * kBoosterPrice + (d.playerData.premiumPassAccess ? kPassPrice : 0);
    for (const AgentData& owned : *d.AgentData) {
      for (const json& c : catalogue) {
        // Characters are matched by name, since the roster's order is the order of buying and not
        // that of the catalogue.
        if (c["name"] != owned.name) continue;
        worth += c["priceCash"].get<int>();
        int price = c["UpgradePrice"].get<int>();
        // Replays the upgrades paid for: from the catalogue's level to the owned one, each step at
        // its own price. A character two levels up adds the first price and NextPrice of it.
        for (int level = c["Level"].get<int>(); level < owned.Level; ++level) {
          worth += price;
          price = CharacterUpgrade::NextPrice(price);
        }
      }
    }
    return worth;
  }
  void CheckLedger(const std::string& when) {
    SCOPED_TRACE(when);
    // Only a lower bound while writes are open; CheckSettled demands the exact sum once they are
    // done.
    EXPECT_GE(cash() + Worth(data()), kStart);
    ASSERT_GE(data().currentAgent, 0);
    // Also fails on an empty roster, where even index 0 names nobody.
    ASSERT_LT(data().currentAgent, static_cast<int>(data().AgentData->size()));
  }

  // The player's actions.
  void Buy(const std::string& name) {
    for (size_t i = 0; i < catalogue.size(); ++i)
      if (catalogue[i]["name"] == name) shop->BuyAgent(static_cast<int>(i));
  }
  // Goes the player's way: the roster opens the upgrade view for the character, then the view
  // upgrades whichever one it was opened for. A name outside the catalogue does nothing.
  void Upgrade(const std::string& name) {
    for (size_t i = 0; i < catalogue.size(); ++i) {
      if (catalogue[i]["name"] != name) continue;
      Find("AgentWorkshop/Roster")->SetActive(true);
      roster->OpenUpgrade(static_cast<int>(i));
      upgrade->UpgradeAgent();
    }
  }
  void Booster() { boosters->BuyShieldBooster(); }
  void Access() { pass->BuyAccess(); }

  // Frames with every write the writer holds passed, until the saves are
  // whole again (a failed one is tried again within 30 s) and every message
  // has been shown.
  void SettleAll(HeldWriter& writer) {
    int calm = 0;
    // Ends after 60 calm frames in a row, or gives up after 3600, a minute at 60 frames a second.
    // That leaves room for the retry of a failed save.
    for (int frame = 0; frame < 60 * 60 && calm < 60; ++frame) {
      while (writer.Quiet()) writer.Pass();
      world->StepFrames(1);
      CheckLedger("settling");
      SaveManager::WriteState w = SaveManager::Writes();
      // One failed or busy save, or a message still on show, sets the count back to 0, so 59 calm
      // frames followed by a busy one start over.
      calm = w.lastFailed || w.busy || engine::Time::frameCount() < busyUntil ? 0 : calm + 1;
    }
    EXPECT_EQ(calm, 60) << "the saves never came right again, or a message is still showing";
    SaveManager::Flush();
  }
  int TakeBacks() const { return log->Count("cancelled: the profile could not be saved"); }
  int TakeBacksTold() const {
    int n = 0;
    // The comparison adds 1 for each message that is exactly the take-back text; other toasts add
    // nothing.
    for (const std::string& t : told) n += t == GameConstants::NotifyText::PurchaseNotSaved;
    return n;
  }
  void CheckSettled(const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(cash() + Worth(data()), kStart);
    // The log has one line per take-back, so equality catches both a silent take-back and one told
    // twice.
    EXPECT_EQ(TakeBacksTold(), TakeBacks());
    // Read back from the file: memory could balance while the disk still holds a purchase that was
    // taken back.
    Data onDisk = SaveManager::LoadData();
    EXPECT_EQ(onDisk.playerData.cash + Worth(onDisk), kStart);
    EXPECT_EQ(onDisk.playerData.cash, cash());
    EXPECT_LT(onDisk.currentAgent, static_cast<int>(onDisk.AgentData->size()));
  }

  std::vector<json> catalogue;
  AgentsShopManager* shop = nullptr;
  BoosterManager* boosters = nullptr;
  VorlinPassView* pass = nullptr;
  AgentUpgradeView* upgrade = nullptr;
  AgentsInventoryView* roster = nullptr;
  decltype(Player::ShowToast) toastHook;
  std::vector<std::string> told;
  long busyUntil = 0;
};

TEST_F(PurchaseLedgerTest, OverlappingPurchasesSettleWhole) {
  struct Scenario {
    const char* what;
    std::function<void(HeldWriter&)> play;
  };
  const std::vector<Scenario> scenarios = {
      {"a character's write hangs and fails while its upgrade's write succeeds",
       [&](HeldWriter& w) {
         Buy("Striker");
         ASSERT_TRUE(w.Quiet());  // its write hangs
         Upgrade("Striker");      // queued behind it, with the character in its copy
         world->StepFrames(5);
         // Fails the purchase alone. The upgrade's later write, which already contains the
         // character, is passed by the loop below.
         w.Fail();
         while (w.Quiet()) w.Pass();
       }},
      {"two characters one frame apart while saves fail",
       [&](HeldWriter& w) {
         Buy("Striker");
         w.Quiet();
         world->StepFrames(1);
         Buy("Ranger");
         while (w.Quiet()) w.Fail();
         world->StepFrames(1);
         // Both purchases are undone: only the starter is left, and the selection has moved back
         // to it.
         EXPECT_EQ(data().AgentData->size(), 1u);
         EXPECT_EQ(data().currentAgent, 0);
       }},
      {"a take-back while another message shows",
       [&](HeldWriter& w) {
         // For 600 frames the banner refuses every message, so the take-back happens long before
         // it can be told. CheckSettled still wants it told once.
         busyUntil = engine::Time::frameCount() + 600;  // a toast of the menus
         Booster();
         while (w.Quiet()) w.Fail();
         world->StepFrames(2);
         EXPECT_EQ(data().boosters.shieldBooster, 0);
       }},
      {"the pass bought while its write hangs, then fails",
       [&](HeldWriter& w) {
         Access();
         w.Quiet();
         world->StepFrames(10);
         EXPECT_EQ(Count("Analytics event: Success Pass access"), 0);  // not a sale yet
         while (w.Quiet()) w.Fail();
         world->StepFrames(1);
         EXPECT_FALSE(data().playerData.premiumPassAccess);
       }},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    Fresh();
    {
      // The writer lives only in this block, so CheckSettled reads the file after it is gone.
      HeldWriter writer;
      s.play(writer);
      CheckLedger("after the play");
      SettleAll(writer);
    }
    CheckSettled(s.what);
    // A pass still owned must have been logged as sold exactly once, and one taken back not at
    // all.
    EXPECT_EQ(Count("Analytics event: Success Pass access"), data().playerData.premiumPassAccess ? 1 : 0);
  }
}

TEST_F(PurchaseLedgerTest, AnySequenceOfPurchasesAndWriteOutcomesKeepsTheLedger) {
  // A fixed seed repeats the same choices on each run with the same standard library, so a failing
  // round can be played again.
  std::mt19937 random(22);
  // Gives 0 to n - 1. n must be at least 1, which holds for the roster below because Fresh leaves
  // one character in it.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Fresh();
    {
      HeldWriter writer;
      for (int step = 0; step < 14; ++step) {
        switch (pick(6)) {
          case 0: Buy(pick(2) ? "Striker" : "Ranger"); break;
          // Picks among the owned characters, so that the upgrade has a roster entry to work on.
          case 1: Upgrade(data().AgentData->at(static_cast<size_t>(pick(static_cast<int>(data().AgentData->size())))).name); break;
          case 2: Booster(); break;
          case 3: Access(); break;
          case 4: upgrade->ChooseAgent(); break;  // a save that buys nothing
          default: break;
        }
        // Runs 1 to 40 frames. After a short wait the next action overlaps with a write still held
        // from this one.
        for (int frames = pick(40); frames >= 0; --frames) {
          // The held write passes, fails, or hangs on into the next frame.
          if (writer.Quiet()) {
            // 0 and 1 pass the write, 2 and 3 fail it, and 4 leaves it held, to be drawn for again
            // in the next frame.
            int verdict = pick(5);
            if (verdict < 2) writer.Pass();
            if (verdict >= 2 && verdict < 4) writer.Fail();
          }
          world->StepFrames(1);
          CheckLedger("step " + std::to_string(step));
        }
      }
      SettleAll(writer);
    }
    CheckSettled("round " + std::to_string(round));
  }
}

}  // namespace
