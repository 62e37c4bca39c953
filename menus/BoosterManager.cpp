/*
 * Keeps no stock of its own: the counts live in the player's profile, and the labels are redrawn
 * from it after each successful purchase. Buy hands MenuCommon::TryToBuy a callback that adds one
 * booster and returns the step that takes it back. A completed purchase is saved before the
 * redraw; a refused one opens the not-enough-coins panel instead.
 */
#include "menus/BoosterManager.h"

#include "core/Player.h"
#include "engine/Reflection.h"
#include "menus/FactionMenuLinks.h"
#include "menus/MenuCommon.h"

namespace {
void ShowCount(const engine::Ref<engine::Text>& label, int count) {
  if (engine::Text* t = label.get()) t->text = std::to_string(count);
}
void Show(const engine::Ref<engine::GameObject>& object) {
  if (engine::GameObject* o = object.get()) o->SetActive(true);
}
}  // namespace

void BoosterManager::Awake() {
  nlohmann::json doc = MenuCommon::LoadData(dataPath, "Booster shop");
  // A null document leaves the price as the scene set it.
  if (!doc.is_null()) MenuCommon::ReadMember(doc, "price", price, dataPath);
}

void BoosterManager::UpdateUI() {
  Player* p = Player::instance.get();
  if (!p) return;
  const Boosters& b = p->data.boosters;
  ShowCount(shieldCountText, b.shieldBooster);
  ShowCount(energyCountText, b.energyBooster);
  ShowCount(speedCountText, b.speedBooster);
  ShowCount(secondlifeCountText, b.secondlifeBooster);
  FactionMenuLinks::UpdateCurrentBank();
}

void BoosterManager::Buy(int Boosters::*count, const char* what) {
  Player* p = MenuCommon::Profile(what);
  if (!p) return;
  engine::Ref<BoosterManager> self = this;
  // The undo subtracts what was really added: 3 to 4 gives 1, but a count AddCapped leaves
  // unchanged gives 0 and nothing is taken away. It looks up the player again and holds the shop
  // by Ref, since either may be gone when it runs.
  auto booster = [p, count, self] {
    int before = p->data.boosters.*count;
    MenuCommon::AddCapped(p->data.boosters.*count, 1);
    int added = p->data.boosters.*count - before;
    return [count, added, self] {
      if (Player* owner = Player::instance.get()) owner->data.boosters.*count -= added;
      if (BoosterManager* shop = self.get()) shop->UpdateUI();
    };
  };
  if (!MenuCommon::TryToBuy(*p, price, what, booster)) {
    FactionMenuLinks::ShowNotMoneyPanel();
    return;
  }
  p->SaveAll();
  UpdateUI();
}

void BoosterManager::ClosePanel() {
  Player* p = Player::instance.get();
  // Without a profile the value is -1, which matches neither faction, so the shop just hides
  // itself.
  int fraction = p ? p->data.currentFraction : -1;
  if (fraction == 1) {
    Show(mainPanelVorlin);
    Show(VorlinCanvas);
    if (VorlinMenuLink* menu = FactionMenuLinks::VorlinMenu()) menu->Init();
  } else if (fraction == 0) {
    Show(mainPanelAgent);
    Show(AgentCanvas);
    if (AgentMenuLink* menu = FactionMenuLinks::AgentMenu()) menu->Init();
  }
  gameObject()->SetActive(false);
}

ENGINE_COMPONENT(BoosterManager) {
  FIELD(shieldCountText);
  FIELD(energyCountText);
  FIELD(speedCountText);
  FIELD(secondlifeCountText);
  FIELD(price);
  FIELD(mainPanelAgent);
  FIELD(AgentCanvas);
  FIELD(mainPanelVorlin);
  FIELD(VorlinCanvas);
  FIELD(dataPath);
  METHOD(UpdateUI);
  METHOD(BuyShieldBooster);
  METHOD(BuyEnergyBooster);
  METHOD(BuySpeedBooster);
  METHOD(BuySecondlifeBooster);
  METHOD(ClosePanel);
}
