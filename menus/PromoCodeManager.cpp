/*
 * Redeems typed codes against a list shared with the save. Awake fills the list and its marker,
 * then Start makes the panel and the profile point to one list. ApplyPromoCode hands the typed
 * text to IsValidPromoCode, which pays and saves before the result is shown. An entry's isActive
 * means already redeemed, so true blocks it.
 */
#include "menus/PromoCodeManager.h"

#include "core/Player.h"
#include "core/SaveRecordsIO.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "menus/FactionMenuLinks.h"
#include "menus/MenuCommon.h"
#include "menus/PromoText.h"

void PromoCodeManager::Awake() {
  nlohmann::json doc = MenuCommon::LoadData(dataPath, "Promo codes");
  if (doc.is_null()) return;
  // The two members are read separately, so one that is absent or malformed keeps the scene's
  // value while the other is still replaced.
  MenuCommon::ReadMember(doc, "valueToClean", valueToClean, dataPath);
  std::vector<PromoList> codes;
  if (MenuCommon::ReadMember(doc, "validPromoCodes", codes, dataPath))
    validPromoCodes = std::make_shared<std::vector<PromoList>>(std::move(codes));
}

void PromoCodeManager::Start() {
  Player* p = Player::instance.get();
  if (!p) return;
  if (!validPromoCodes) validPromoCodes = std::make_shared<std::vector<PromoList>>();
  if (validPromoCodes->empty() || validPromoCodes->front().validPromoCode != valueToClean) {
    engine::Log::Warning(">>> Promo codes: valueToClean is not the first code of the list, so the saved list is "
                         "replaced at every start and every code can be redeemed again");
  }
  auto& saved = p->data.promoList;
  // This match is exact, case and spaces included, unlike the match for typed codes. If the saved
  // list starts with OLD1 and valueToClean is NEW1, the list is emptied, the next test fails and
  // the panel's list takes its place.
  if (saved && !saved->empty() && saved->front().validPromoCode != valueToClean) saved->clear();
  if (saved && !saved->empty()) {
    // Both branches leave one shared list, so setting isActive on an entry changes the profile's
    // data directly.
    validPromoCodes = saved;
  } else {
    saved = validPromoCodes;
    p->SaveAll();
  }
}

void PromoCodeManager::ApplyPromoCode() {
  std::string typed = promoCodeInput ? promoCodeInput->text() : std::string();
  // This call pays as well as checks, so it must run just once per press.
  bool redeemed = IsValidPromoCode(typed);
  engine::Text* label = resultText.get();
  if (redeemed) {
    if (label) {
      label->color = engine::Color(0, 1, 0, 1);
      label->text = kActiveText;
    }
    if (AgentMenuLink* menu = FactionMenuLinks::AgentMenu()) menu->UpdateBank();
    if (Player* p = Player::instance.get()) p->SaveAll();
    // The used code leaves the field, ready for the next one; a refused code stays to be corrected.
    if (engine::InputField* field = promoCodeInput.get()) field->SetText("");
  } else if (label) {
    label->color = engine::Color(1, 0, 0, 1);
    label->text = kNotActiveText;
  }
}

bool PromoCodeManager::IsValidPromoCode(std::string code) {
  Player* p = Player::instance.get();
  if (!p || !validPromoCodes) return false;
  std::string wanted = PromoText::Trim(code);
  // An empty code never redeems, even against an empty entry of the list.
  if (wanted.empty()) return false;
  for (PromoList& entry : *validPromoCodes) {
    // Used entries are skipped, not refused: a code listed twice, with 100 and 50, pays 100, then
    // 50, and fails the third time.
    if (entry.isActive) continue;
    if (!PromoText::EqualsIgnoreCase(PromoText::Trim(entry.validPromoCode), wanted)) continue;
    MenuCommon::AddCapped(p->data.playerData.cash, entry.amount);
    entry.isActive = true;
    // Coins and mark are both set by now, so one save holds them together.
    SaveData();
    if (AgentMenuLink* menu = FactionMenuLinks::AgentMenu()) menu->UpdateBank();
    return true;
  }
  return false;
}

void PromoCodeManager::SaveData() {
  Player* p = MenuCommon::Profile("Promo codes");
  if (!p) return;
  p->data.promoList = validPromoCodes;
  p->SaveAll();
}

ENGINE_COMPONENT(PromoCodeManager) {
  FIELD(promoCodeInput);
  FIELD(resultText);
  FIELD(valueToClean);
  FIELD(validPromoCodes);
  FIELD(dataPath);
  METHOD(ApplyPromoCode);
  METHOD(SaveData);
}
