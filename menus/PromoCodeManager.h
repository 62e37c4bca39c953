#pragma once
// The promo code panel: a typed code pays its coins once per profile while the
// code list stays the same. The list is kept in the save; it is replaced by
// the scene's list (every redeemed flag reset) when the saved list's first
// code no longer equals valueToClean. Codes are compared without the white
// space at both ends and without regard to case.

#include <string>

#include "core/SaveRecords.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"

class PromoCodeManager : public engine::Component {
 public:
  static constexpr const char* kActiveText = "PROMO ACTIVE!";
  static constexpr const char* kNotActiveText = "PROMO NOT ACTIVE.";

  engine::Ref<engine::InputField> promoCodeInput;
  engine::Ref<engine::Text> resultText;
  std::string valueToClean;  // marks the current code list (its first code)
  // The scene's code list; after seeding, the very list of the save.
  SharedList<PromoList> validPromoCodes = std::make_shared<std::vector<PromoList>>();
  // A data document ("Data/PromoCodes") whose "valueToClean" and
  // "validPromoCodes" are preferred to the scene's.
  std::string dataPath;

  void Awake() override;
  // Seeds or takes the saved code list.
  void Start() override;
  // Button: redeems the typed code and shows the result.
  void ApplyPromoCode();
  // Redeems the first unredeemed entry matching the code; false changes nothing.
  bool IsValidPromoCode(std::string code);
  // Data.promoList = validPromoCodes, then a save.
  void SaveData();
};
