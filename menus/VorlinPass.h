#pragma once
// The season pass, shared by both factions: an experience track (one point per
// enemy killed, stopping at 1999 of 2000), pass levels from a list of
// thresholds, reward tiles that unlock at an experience value and are claimed
// once (an Agent character, coins, a booster or keys), and premium access
// bought once with coins; without it the pass content is hidden behind a price
// panel. Its coin labels refresh the current faction's menu.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/SaveRecords.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

// The pass's shared services.
class VorlinPassGlobal : public engine::Component {
 public:
  static constexpr int kDefaultTotal = 2000;
  // The first to wake while none is live.
  static inline engine::Ref<VorlinPassGlobal> instance;

  std::vector<AgentData> agents;  // the Agent characters that tiles can grant
  // A data document ("Data/SeasonPass") whose "agents" are preferred to the scene's.
  std::string dataPath;

  void Awake() override;

  int TotalExp() const;  // experienceTotal, or 2000 without a profile
  int CurrentExp() const;
  // Adds to experienceCurrent and saves (kills add their points themselves).
  void AddExperience(int exp);
  // "POKUPAY", then a copy of agents entry index (which must exist).
  AgentData GetCharacter(int index);
  // The character joins the Agent roster and becomes the selected Agent; no save.
  void GiveCharacter(int characterID);
  // True when no owned Agent bears the name of agents entry index.
  bool CheckForOwnVorlin(int index) const;
  int GetVorlinPrice(int characterID) const;
};

// One pass-level threshold.
struct VorlinLevelInfo {
  int exp = 0;
};
void from_json(const nlohmann::json& j, VorlinLevelInfo& info);

// The experience track.
class VorlinPassUI : public engine::Component {
 public:
  engine::Ref<engine::Slider> expSlider;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Text> currentValue;
  std::vector<VorlinLevelInfo> vorlinLevelInfo;  // in level order
  // A data document ("Data/SeasonPass") whose "levels" are preferred to the scene's.
  std::string dataPath;

  void Awake() override;
  void Start() override { Refresh(); }
  void OnEnable() override;

  // The index of the highest threshold reached (the first of equal ones), or 0.
  int LevelPass() const;
  void Refresh();
};

// The premium access panel.
class VorlinPassView : public engine::Component {
 public:
  static constexpr const char* kBoughtEvent = "Success Pass access";
  static constexpr const char* kShortEvent = "No enough money for Pass access";

  engine::Ref<engine::GameObject> vorlpassContent;        // the pass content
  engine::Ref<engine::GameObject> vorlinpassPriceHolder;  // the price panel
  int price = 0;                                          // of premium access
  engine::Ref<engine::Text> priceButton;                  // the label on the buy button
  // A data document ("Data/SeasonPass") whose "price" is preferred to the scene's.
  std::string dataPath;

  void Awake() override;
  void Start() override { CheckAccess(); }
  void OnEnable() override { CheckAccess(); }

  void CheckAccess();
  // Button.
  void BuyAccess();
  void UpdateBank();
};

enum class ItemType { agent = 0, chips = 1, potion = 2, cases = 3 };

// One reward tile.
class VorlinPassItem : public engine::Component {
 public:
  std::string ItemName;  // the tile's name in the scene
  int expToClaim = 0;
  int ItemID = 0;  // index of the tile's claimed flag in Data.vorlinPassData
  ItemType type = ItemType::agent;  // "itemType" in documents
  int quantity = 0;  // coins, boosters or keys
  // agent: index into VorlinPassGlobal.agents; potion: 0 energy, 1 second life, 2 shield.
  int vorlinID = 0;
  bool isClaimed = false;  // unused: the claimed state lives in the profile
  engine::Ref<engine::Button> GetButton;
  engine::Ref<engine::GameObject> checkMark;

  void Start() override { CheckClaim(); }
  void OnEnable() override { CheckClaim(); }

  void CheckClaim();
  // The tile's claim button.
  void GetSimpleItem();
  void UpdateBank();

 private:
  void Grant(Data& data, class VorlinPassGlobal& global);
};
