#pragma once
// The character shops, showcases, rosters and upgrades of both factions. The
// two factions share one design; the class templates below hold it and the
// faction classes (AgentShop.h, VorlinShop.h) add the faction's own names.
//
// A character's `name` ties together its catalogue entry, its owned copy in
// the roster, its showcase model, its shop row and its roster row (exact,
// case-sensitive). The roster holds copies: changing an owned character never
// changes the catalogue, and a later catalogue change never reaches characters
// already owned. Every lookup by name keeps the last match.
//
// Coins are spent only through Player::TryToBuy; a short balance shows the
// Agent menu's not-enough-coins panel in both factions.

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "combat/InterfaceRef.h"
#include "core/SaveRecords.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Reflection.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "menus/FactionMenuLinks.h"


// One card of a shop panel: hidden once the character is owned.
struct ShopRow {
  engine::Ref<engine::GameObject> card;
  std::string name;                    // the catalogue name
  engine::Ref<engine::Text> price;     // its text is set in the scene
};
struct AgentShopItem : ShopRow {};
struct VorlinShopItem : ShopRow {};

// One row of a roster panel: locked until the character is owned.
struct OwnRow {
  engine::Ref<engine::GameObject> close;  // the locked look
  engine::Ref<engine::GameObject> open;   // the unlocked look
  engine::Ref<engine::Button> button;
  std::string name;
  engine::Ref<engine::Text> levelText;
};
struct AgentOwnItem : OwnRow {};
struct VorlinOwnItem : OwnRow {};

namespace engine {
// {"card": path, "name": text, "price": path}
template <class T>
struct FieldIO<T, std::enable_if_t<std::is_base_of_v<ShopRow, T>>> {
  static void Read(const Json& j, T& row, LoadContext& ctx) {
    row = T{};
    if (!j.is_object()) throw std::invalid_argument("a shop row is an object {card, name, price}");
    if (j.contains("card")) FieldIO<Ref<GameObject>>::Read(j["card"], row.card, ctx);
    if (j.contains("name")) row.name = j["name"].get<std::string>();
    if (j.contains("price")) FieldIO<Ref<Text>>::Read(j["price"], row.price, ctx);
  }
};
// {"close": path, "open": path, "button": path, "name": text, "levelText": path}
template <class T>
struct FieldIO<T, std::enable_if_t<std::is_base_of_v<OwnRow, T>>> {
  static void Read(const Json& j, T& row, LoadContext& ctx) {
    row = T{};
    if (!j.is_object()) throw std::invalid_argument("a roster row is an object {close, open, button, name, levelText}");
    if (j.contains("close")) FieldIO<Ref<GameObject>>::Read(j["close"], row.close, ctx);
    if (j.contains("open")) FieldIO<Ref<GameObject>>::Read(j["open"], row.open, ctx);
    if (j.contains("button")) FieldIO<Ref<Button>>::Read(j["button"], row.button, ctx);
    if (j.contains("name")) row.name = j["name"].get<std::string>();
    if (j.contains("levelText")) FieldIO<Ref<Text>>::Read(j["levelText"], row.levelText, ctx);
  }
};
}  // namespace engine

// What differs between the factions besides the names.
struct AgentFaction {
  using Record = AgentData;
  using MenuLink = AgentMenuLink;
  using ShowCase = AgentShowCase;
  using ShopItem = AgentShopItem;
  using OwnItem = AgentOwnItem;
  static constexpr const char* kName = "Agent";
  static constexpr const char* kFirstInitLine = "FIRST INIT FROM AGENT PANEL!";
  // Only the Agent shop grants a GrantedFree character without payment, and
  // only its first run draws a nickname (for a profile that has none).
  static constexpr bool kHonoursGrantedFree = true;
  static constexpr bool kDrawsNickname = true;
  static SharedList<AgentData>& Roster(Data& d) { return d.AgentData; }
  static int& Selection(Data& d) { return d.currentAgent; }
  static bool& FirstInitFlag(PlayerData& p) { return p.firstInitAgent; }
  static MenuLink* Menu() { return FactionMenuLinks::AgentMenu(); }
  static void Activate(MenuLink& m) { m.ActivateAgent(); }
};

struct VorlinFaction {
  using Record = VorlinData;
  using MenuLink = VorlinMenuLink;
  using ShowCase = VorlinShowCase;
  using ShopItem = VorlinShopItem;
  using OwnItem = VorlinOwnItem;
  static constexpr const char* kName = "Vorlin";
  static constexpr const char* kFirstInitLine = "FIRST INIT FROM VORLIN PANEL!";
  static constexpr bool kHonoursGrantedFree = false;
  static constexpr bool kDrawsNickname = false;
  static SharedList<VorlinData>& Roster(Data& d) { return d.VorlinData; }
  static int& Selection(Data& d) { return d.currentVorlin; }
  static bool& FirstInitFlag(PlayerData& p) { return p.firstInitVorlin; }
  static MenuLink* Menu() { return FactionMenuLinks::VorlinMenu(); }
  static void Activate(MenuLink& m) { m.ActivateVorlin(); }
};

// A 3D showcase model of the menu: mirrors the stats of the roster entry with
// its playerName.
template <class F>
class CharacterShowCase : public engine::Component {
 public:
  std::string playerName;  // the character it stands for
  std::string viewName;
  float Damage = 0;
  float Health = 0;
  int Level = 0;
  int saveid = 0;  // the roster index it mirrors

  void Start() override { InitCurrentChar(); }
  // Takes viewName, stats and saveid from the last roster entry named
  // playerName; with none, keeps its scene values.
  void InitCurrentChar();
  // Roster entry `id` takes the showcase's Damage, Health and Level and the
  // new upgrade price; then the profile is saved.
  void SaveChanges(int id, int newprice);
};

class AgentShowCase : public CharacterShowCase<AgentFaction> {};
class VorlinShowCase : public CharacterShowCase<VorlinFaction> {};

// The shop panel: hides the cards of owned characters each time it is enabled.
template <class F>
class CharacterShopView : public engine::Component {
 public:
  std::vector<typename F::ShopItem> ShopItems;

  void OnEnable() override { Init(); }
  void Init();
  // Button: the faction menu's Init, then the panel hides itself.
  void Close();
  // A purchase taken back: the character's card shows again.
  void ShowCard(const std::string& name);
};

// The faction's shop manager. The faction class names its own fields and
// entry points and publishes itself in its static field when it wakes.
template <class F>
class CharacterShopManager : public engine::Component {
 public:
  using Record = typename F::Record;

  int currentIndex = 0;            // catalogue index of the starter character
  std::vector<Record> characters;  // the catalogue, in shop index order
  // A data document ("Data/AgentCatalogue") with "characters" and
  // "currentIndex"; read when the manager wakes and preferred to the scene's.
  std::string catalogue;

  void Awake() override;

  // The first-run grant of the starter character (once per profile).
  void FirstInit();
  // "POKUPAY", then a copy of catalogue entry index (which must exist).
  Record GetCharacter(int index);
  // Button: the faction menu shows the selected showcase and its coins.
  void SpawnCharacter();

 protected:
  virtual bool& OwnedFlag() = 0;                         // playerHasThatCar / playerHasThatVorlin
  virtual typename F::MenuLink* LinkedMenu() const = 0;  // its menu link, or the published menu
  virtual CharacterShopView<F>* ShopView() const = 0;
  bool OwnTest(int index);
  void BuyOrSelect(int i);
  void Give(int id);

 private:
  // Adds catalogue entry i to the roster and selects it; returns how to take it back.
  std::function<void()> AddToRoster(int i);
  // The menu after a character was granted: coins, showcase, shop cards.
  void ShowGranted();
  bool InCatalogue(int index, const char* what) const;
  void LoadCatalogue();
};

template <class F>
class CharacterUpgradeView;

// The roster panel.
template <class F>
class CharacterInventoryView : public engine::Component {
 public:
  using ShowCase = typename F::ShowCase;

  std::vector<typename F::OwnItem> ShopItems;
  engine::Ref<engine::GameObject> panelUpgrade;
  engine::Ref<engine::GameObject> panelInventory;

  // Takes the showcase list of the faction menu (when one is live).
  void Awake() override;
  void OnEnable() override { Init(); }
  // Unlocks the rows of owned characters with their level.
  void Init();
  // Button of a roster row: the upgrade panel for showcase id.
  void OpenUpgrade(int id);
  // Button: the faction menu shows the selected showcase again.
  void Close();

 protected:
  virtual std::vector<engine::Ref<ShowCase>>& ShowCaseList() = 0;  // Agents / Vorlinsts
  virtual CharacterUpgradeView<F>* Upgrade() const = 0;
  virtual typename F::MenuLink* LinkedMenu() const = 0;
};

// The upgrade panel.
template <class F>
class CharacterUpgradeView : public engine::Component {
 public:
  using ShowCase = typename F::ShowCase;

  engine::Ref<engine::Text> price;
  engine::Ref<engine::Text> damage;
  engine::Ref<engine::Text> health;
  engine::Ref<engine::Text> currentLevel;
  engine::Ref<ShowCase> playershowcase;  // the showcase being upgraded
  int UpgradePrice = 0;                  // shown and charged
  engine::Ref<engine::GameObject> mainpage;
  engine::Ref<engine::GameObject> panelUpgrade;
  engine::Ref<engine::GameObject> panelInventory;

  void Init(ShowCase* agent);
  // Buttons.
  void Back();
  void Close();
  void CloseAll();

 protected:
  virtual engine::Ref<engine::Text>& NameLabel() = 0;  // agentname / vorlinname
  virtual int& RosterId() = 0;                         // agentid / vorlinid
  virtual typename F::MenuLink* LinkedMenu() const = 0;
  void Choose();
  void Upgrade();

 private:
  // The roster entry being upgraded: the one at RosterId() when it bears the
  // showcase's name; null (logged) otherwise.
  typename F::Record* Entry(const char* what);
};

// The upgrade arithmetic (single precision).
namespace CharacterUpgrade {
// Nearest whole number, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
float RoundHalfEven(float value);
// value + R(value / 10)
float Raise(float value);
// price + trunc(price x 0.15f), kept within the int range.
int NextPrice(int price);
}  // namespace CharacterUpgrade

// FIELD for a field a component inherits from one of the class templates.
#define INHERITED_FIELD(name)                                                      \
  r.Field<decltype(std::remove_reference_t<decltype(r)>::Self::name)>(#name,       \
      &std::remove_reference_t<decltype(r)>::Self::name)

// Defined once, in CharacterShopBase.cpp, for both factions.
extern template class CharacterShowCase<AgentFaction>;
extern template class CharacterShowCase<VorlinFaction>;
extern template class CharacterShopView<AgentFaction>;
extern template class CharacterShopView<VorlinFaction>;
extern template class CharacterShopManager<AgentFaction>;
extern template class CharacterShopManager<VorlinFaction>;
extern template class CharacterInventoryView<AgentFaction>;
extern template class CharacterInventoryView<VorlinFaction>;
extern template class CharacterUpgradeView<AgentFaction>;
extern template class CharacterUpgradeView<VorlinFaction>;
