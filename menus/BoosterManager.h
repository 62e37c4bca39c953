#pragma once
// The booster shop: sells the four in-level boosters (shield, energy, speed,
// second life) for one price each and shows the owned counts. Play spends
// them; here the counts only grow.

#include <string>

#include "core/SaveRecords.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"

class BoosterManager : public engine::Component {
 public:
  // Count labels, each optional.
  engine::Ref<engine::Text> shieldCountText;
  engine::Ref<engine::Text> energyCountText;
  engine::Ref<engine::Text> speedCountText;
  engine::Ref<engine::Text> secondlifeCountText;
  int price = 0;  // of any one booster
  // Each faction's main menu panel and canvas, shown again when the shop closes.
  engine::Ref<engine::GameObject> mainPanelAgent;
  engine::Ref<engine::GameObject> AgentCanvas;
  engine::Ref<engine::GameObject> mainPanelVorlin;
  engine::Ref<engine::GameObject> VorlinCanvas;
  // A data document ("Data/Boosters") whose "price" is preferred to the scene's.
  std::string dataPath;

  void Awake() override;
  void Start() override { UpdateUI(); }
  void OnEnable() override { UpdateUI(); }

  // The count labels, then the current faction's coin labels.
  void UpdateUI();
  // Buttons: one booster of that kind for `price` coins.
  void BuyShieldBooster() { Buy(&Boosters::shieldBooster, "BuyShieldBooster"); }
  void BuyEnergyBooster() { Buy(&Boosters::energyBooster, "BuyEnergyBooster"); }
  void BuySpeedBooster() { Buy(&Boosters::speedBooster, "BuySpeedBooster"); }
  void BuySecondlifeBooster() { Buy(&Boosters::secondlifeBooster, "BuySecondlifeBooster"); }
  // Button: back to the current faction's menu; the shop hides itself.
  void ClosePanel();

 private:
  void Buy(int Boosters::*count, const char* what);
};
