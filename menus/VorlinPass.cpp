/*
 * Runs the season pass directly on the live profile, which holds the experience, the premium flag
 * and the claimed flags. VorlinPassGlobal supplies experience and grantable characters to the
 * track and to the tiles, while the premium panel works with the profile alone. A tile claim
 * checks the experience and the flag, grants the reward, sets the flag and then saves. Lookups
 * that cannot succeed throw, and Refresh, CheckClaim and GetSimpleItem catch and log, so the
 * exception stops there.
 */
#include "menus/VorlinPass.h"

#include <memory>
#include <stdexcept>

#include "core/Player.h"
#include "core/SaveRecordsIO.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "menus/FactionMenuLinks.h"
#include "menus/MenuCommon.h"
#include "sdk/Analytics.h"

namespace {

// Returns a reference, so callers need no null test but must run under a try block, as Refresh,
// CheckClaim and GetSimpleItem do.
VorlinPassGlobal& Global() {
  VorlinPassGlobal* g = VorlinPassGlobal::instance.get();
  if (!g) throw std::runtime_error("the season pass has no VorlinPassGlobal");
  return *g;
}

Player& Profile() {
  Player* p = Player::instance.get();
  if (!p) throw std::runtime_error("no player profile");
  return *p;
}

void LogFailure(const char* where, const std::exception& e) {
  engine::Log::Error(std::string(">>> ") + where + ": " + e.what());
}

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

}  // namespace

void from_json(const nlohmann::json& j, VorlinLevelInfo& info) {
  // Resetting first gives an entry without "exp" the threshold 0 instead of a leftover value. An
  // "exp" holding text still throws.
  info = VorlinLevelInfo{};
  if (j.is_object() && j.contains("exp")) info.exp = j.at("exp").get<int>();
}

// ------------------------------------------------------------------ services

void VorlinPassGlobal::Awake() {
  if (!instance) instance = this;
  nlohmann::json doc = MenuCommon::LoadData(dataPath, "Season pass");
  // With no document, the agents set in the scene stay in use.
  if (!doc.is_null()) MenuCommon::ReadMember(doc, "agents", agents, dataPath);
}

int VorlinPassGlobal::TotalExp() const {
  Player* p = Player::instance.get();
  return p ? p->data.playerData.experienceTotal : kDefaultTotal;
}

int VorlinPassGlobal::CurrentExp() const {
  Player* p = Player::instance.get();
  return p ? p->data.playerData.experienceCurrent : 0;
}

void VorlinPassGlobal::AddExperience(int exp) {
  Player* p = MenuCommon::Profile("AddExperience");
  if (!p) return;
  MenuCommon::AddCapped(p->data.playerData.experienceCurrent, exp);
  p->SaveAll();
}

AgentData VorlinPassGlobal::GetCharacter(int index) {
  engine::Log::Info("POKUPAY");
  // A negative index becomes a huge size_t, so at() throws for it just as for one past the end.
  return agents.at(static_cast<size_t>(index)).Copy();
}

void VorlinPassGlobal::GiveCharacter(int characterID) {
  Player& p = Profile();
  // Fetched before the roster is touched, so a bad index throws with the roster and the selection
  // unchanged.
  AgentData c = GetCharacter(characterID);
  c.isBuy = true;
  // Bound by reference, so a list created here is stored in the profile itself.
  auto& roster = p.data.AgentData;
  if (!roster) roster = std::make_shared<std::vector<AgentData>>();
  roster->push_back(c);
  // The new entry is the last one: with three agents owned before, the selection becomes 3.
  p.data.currentAgent = static_cast<int>(roster->size()) - 1;
}

bool VorlinPassGlobal::CheckForOwnVorlin(int index) const {
  const std::string& name = agents.at(static_cast<size_t>(index)).name;
  const Player& p = Profile();
  // No roster means nothing is owned yet; GiveCharacter creates the list when needed.
  if (!p.data.AgentData) return true;
  for (const AgentData& owned : *p.data.AgentData) {
    if (owned.name == name) return false;
  }
  return true;
}

int VorlinPassGlobal::GetVorlinPrice(int characterID) const {
  return agents.at(static_cast<size_t>(characterID)).priceCash;
}

// ------------------------------------------------------------------ track

void VorlinPassUI::Awake() {
  nlohmann::json doc = MenuCommon::LoadData(dataPath, "Season pass track");
  if (!doc.is_null()) MenuCommon::ReadMember(doc, "levels", vorlinLevelInfo, dataPath);
}

void VorlinPassUI::OnEnable() {
  if (!VorlinPassGlobal::instance) {
    engine::Log::Error("Wait");
    return;
  }
  Refresh();
}

// The list need not be sorted, since the scan keeps the largest threshold reached. With thresholds
// 0, 100, 100, 300 and 150 points it moves from index 0 to 1, passes over 2 because the test is
// strict, and returns 1. A result of 0 can also mean that no threshold is reached.
int VorlinPassUI::LevelPass() const {
  Player* p = Player::instance.get();
  int current = p ? p->data.playerData.experienceCurrent : 0;
  int best = -1;
  for (size_t i = 0; i < vorlinLevelInfo.size(); ++i) {
    int exp = vorlinLevelInfo[i].exp;
    if (exp <= current && (best < 0 || exp > vorlinLevelInfo[static_cast<size_t>(best)].exp))
      best = static_cast<int>(i);
  }
  return best < 0 ? 0 : best;
}

void VorlinPassUI::Refresh() {
  try {
    VorlinPassGlobal& g = Global();
    int total = g.TotalExp();
    int current = g.CurrentExp();
    if (engine::Slider* s = expSlider.get()) {
      // The slider only displays progress, so the player must not drag it. Its maximum is set
      // before its value, so that the value is placed in the new range.
      s->SetInteractable(false);
      s->SetMaxValue(static_cast<float>(total));
      s->SetValue(static_cast<float>(current));
    }
    if (engine::Text* t = currentValue.get()) t->text = std::to_string(current) + "/" + std::to_string(total);
    if (engine::Text* t = levelText.get()) t->text = std::to_string(LevelPass());
  } catch (const std::exception& e) {
    LogFailure("Season pass track", e);
  }
}

// ------------------------------------------------------------------ premium access

void VorlinPassView::Awake() {
  nlohmann::json doc = MenuCommon::LoadData(dataPath, "Season pass access");
  if (!doc.is_null()) MenuCommon::ReadMember(doc, "price", price, dataPath);
}

void VorlinPassView::CheckAccess() {
  Player* p = Player::instance.get();
  // Without a profile, ownership is unknown and both panels stay as they are.
  if (!p) return;
  if (p->data.playerData.premiumPassAccess) {
    SetShown(vorlpassContent, true);
    SetShown(vorlinpassPriceHolder, false);
    return;
  }
  SetShown(vorlpassContent, false);
  SetShown(vorlinpassPriceHolder, true);
  if (engine::Text* t = priceButton.get()) t->text = std::to_string(price);
}

void VorlinPassView::BuyAccess() {
  Player* p = MenuCommon::Profile("BuyAccess");
  if (!p) return;
  PlayerData& pd = p->data.playerData;
  if (pd.premiumPassAccess) {
    // Bought once and kept for good: a second tap charges nothing.
    engine::Log::Warning(">>> BuyAccess: the premium pass is owned already");
    CheckAccess();
    return;
  }
  engine::Ref<VorlinPassView> self = this;
  // Sets the flag and returns the matching undo. The undo captures only self and looks the profile
  // up again, so it does not depend on pd still being valid when it runs, and it skips the redraw
  // if the view is gone.
  auto access = [&pd, self] {
    pd.premiumPassAccess = true;
    return [self] {
      if (Player* owner = Player::instance.get()) owner->data.playerData.premiumPassAccess = false;
      if (VorlinPassView* view = self.get()) {
        view->CheckAccess();
        view->UpdateBank();
      }
    };
  };
  // The sale is logged once the file holds it: a purchase taken back was no sale.
  auto logSale = [] { sdk::analytics::Analytics::LogEvent(kBoughtEvent); };
  if (MenuCommon::TryToBuy(*p, price, "BuyAccess", access, logSale)) {
    // Redrawn before saving, so that an undo triggered by the save would have the last word on the
    // screen.
    CheckAccess();
    UpdateBank();
    p->SaveAll();
    return;
  }
  CheckAccess();
  UpdateBank();
  FactionMenuLinks::ShowNotMoneyPanel();
  sdk::analytics::Analytics::LogEvent(kShortEvent);
}

void VorlinPassView::UpdateBank() { FactionMenuLinks::UpdateCurrentBank(); }

// ------------------------------------------------------------------ tiles

void VorlinPassItem::CheckClaim() {
  try {
    VorlinPassGlobal& g = Global();
    engine::Button* button = GetButton.get();
    // Experience is compared, not spent: at 50 points, tiles asking 10 and 50 are both open.
    if (g.CurrentExp() < expToClaim) {
      engine::Log::Error("CheckClaim - false");
      if (button) button->SetInteractable(false);
      return;
    }
    Player& p = Profile();
    if (!p.data.vorlinPassData) throw std::runtime_error("the profile has no pass flags");
    // An ItemID outside the list makes at() throw; the failure is logged and the button keeps its
    // state.
    if (p.data.vorlinPassData->at(static_cast<size_t>(ItemID)).isClaimed) {
      engine::Log::Error("Already claimed");
      if (button) button->SetInteractable(false);
      SetShown(checkMark, true);
      return;
    }
    engine::Log::Error("CheckClaim - true");
    if (button) button->SetInteractable(true);
    SetShown(checkMark, false);
  } catch (const std::exception& e) {
    LogFailure("CheckClaim", e);
  }
}

void VorlinPassItem::GetSimpleItem() {
  try {
    VorlinPassGlobal& g = Global();
    Player& p = Profile();
    // Experience and flag are tested again here, so the grant does not rely on the button's state
    // being current.
    if (g.CurrentExp() < expToClaim) return;
    if (!p.data.vorlinPassData) throw std::runtime_error("the profile has no pass flags");
    // The list of flags is not changed by a grant, so the reference holds.
    VorlinPassData& flag = p.data.vorlinPassData->at(static_cast<size_t>(ItemID));
    if (flag.isClaimed) return;
    // The grant precedes the flag: if it throws, for example on a bad vorlinID, the tile stays
    // unclaimed and nothing is saved here. Otherwise one save covers both reward and flag.
    Grant(p.data, g);
    flag.isClaimed = true;
    p.SaveAll();
    UpdateBank();
    CheckClaim();
  } catch (const std::exception& e) {
    LogFailure("GetSimpleItem", e);
  }
}

// Changes the profile in memory only; the caller tests the claim, sets the flag and saves.
// GiveCharacter finds the profile by itself, and it is the same one, since GetSimpleItem passes
// that profile's data.
void VorlinPassItem::Grant(Data& data, VorlinPassGlobal& global) {
  PlayerData& pd = data.playerData;
  switch (type) {
    case ItemType::agent:
      if (global.CheckForOwnVorlin(vorlinID)) {
        global.GiveCharacter(vorlinID);
      } else {
        // An agent already owned is paid out as half its price in coins, rounded down: 501 gives
        // 250.
        MenuCommon::AddCapped(pd.cash, global.GetVorlinPrice(vorlinID) / 2);
      }
      return;
    case ItemType::chips:
      MenuCommon::AddCapped(pd.cash, quantity);
      return;
    case ItemType::potion:
      switch (vorlinID) {
        case 0: MenuCommon::AddCapped(data.boosters.energyBooster, quantity); break;
        case 1: MenuCommon::AddCapped(data.boosters.secondlifeBooster, quantity); break;
        case 2: MenuCommon::AddCapped(data.boosters.shieldBooster, quantity); break;
        default: break;
      }
      return;
    case ItemType::cases:
      MenuCommon::AddCapped(pd.keys, quantity);
      return;
  }
  engine::Log::Error("Dublicate");
}

void VorlinPassItem::UpdateBank() { FactionMenuLinks::UpdateCurrentBank(); }

ENGINE_COMPONENT(VorlinPassGlobal) {
  FIELD(agents);
  FIELD(dataPath);
}

ENGINE_COMPONENT(VorlinPassUI) {
  FIELD(expSlider);
  FIELD(levelText);
  FIELD(currentValue);
  FIELD(vorlinLevelInfo);
  FIELD(dataPath);
  METHOD(Refresh);
}

ENGINE_COMPONENT(VorlinPassView) {
  FIELD(vorlpassContent);
  FIELD(vorlinpassPriceHolder);
  FIELD(price);
  FIELD(priceButton);
  FIELD(dataPath);
  METHOD(CheckAccess);
  METHOD(BuyAccess);
  METHOD(UpdateBank);
}

// Grant is left out of the registered methods because it tests neither experience nor the claimed
// flag; GetSimpleItem does both first.
ENGINE_COMPONENT(VorlinPassItem) {
  FIELD(ItemName);
  FIELD(expToClaim);
  FIELD(ItemID);
  // "type" names the component in a document, so the reward kind is written "itemType".
  r.Field("itemType", &VorlinPassItem::type);
  FIELD(quantity);
  FIELD(vorlinID);
  FIELD(isClaimed);
  FIELD(GetButton);
  FIELD(checkMark);
  METHOD(CheckClaim);
  METHOD(GetSimpleItem);
  METHOD(UpdateBank);
}
