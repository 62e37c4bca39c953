/*
 * Moves characters from a faction's catalogue into the player's roster, then lets the player
 * select and upgrade them. The shop manager appends a copy of a catalogue entry and selects it;
 * showcases find their roster entry by name and remember its index, and the upgrade panel works
 * through that index. The roster and selection in the profile are the shared state, so panels must
 * be initialised again after either changes. Paid steps are callbacks given to
 * MenuCommon::TryToBuy, and each returns an undo that tolerates panels, players or entries that
 * have since gone.
 */
#include "menus/CharacterShopBase.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/Player.h"
#include "core/SaveRecordsIO.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Text.h"
#include "menus/AgentShop.h"
#include "menus/MenuCommon.h"
#include "menus/VorlinShop.h"

namespace {

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.get()) t->text = text;
}

// A profile's list pointer may be null. The new list is stored through the reference, so what
// callers push into the result lands in the profile itself.
template <class List>
List& EnsureList(List& list) {
  if (!list) list = std::make_shared<typename List::element_type>();
  return list;
}

}  // namespace

// ------------------------------------------------------------------ upgrades

namespace CharacterUpgrade {

// Splits the value into its floor and a rest from 0 up to 1; only an exact half needs the parity
// test. 2.5 has floor 2, which is even, and gives 2; 3.5 has floor 3, which is odd, and gives 4.
float RoundHalfEven(float value) {
  float lower = std::floor(value);
  float rest = value - lower;
  if (rest > 0.5f) return lower + 1;
  if (rest < 0.5f) return lower;
  return std::fmod(lower, 2.f) == 0 ? lower : lower + 1;
}

// The step is rounded before it is added, so whole stats stay whole: 25 has a step of 2.5, rounded
// to 2, and becomes 27. Small stats may not move: 5 has a step of 0.5, rounded to 0, and stays 5,
// while 6 becomes 7.
float Raise(float value) {
  float step = value / 10.f;
  return value + RoundHalfEven(step);
}

// 100 grows by 15 to 115, then by 17 (17.25 truncated) to 132. A price of 6 gains 0.9, truncated
// to 0, and stays 6. The sum is made in long long so that it can pass the int limit and be clamped
// instead of overflowing.
int NextPrice(int price) {
  float product = static_cast<float>(price) * 0.15f;
  long long grown = static_cast<long long>(price) + static_cast<long long>(std::trunc(product));
  if (grown > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(grown);
}

}  // namespace CharacterUpgrade

// ------------------------------------------------------------------ showcase

template <class F>
void CharacterShowCase<F>::InitCurrentChar() {
  Player* p = Player::instance.get();
  if (!p) return;
  const auto& roster = F::Roster(p->data);
  if (!roster) return;
  for (size_t i = 0; i < roster->size(); ++i) {
    const auto& entry = (*roster)[i];
    if (entry.name != playerName) continue;
    // The upgrade panel copies this index right after calling InitCurrentChar, so it gets the
    // present position even if an undone purchase has shifted the roster.
    saveid = static_cast<int>(i);
    viewName = entry.visualName;
    Damage = entry.Damage;
    Health = entry.Health;
    Level = entry.Level;
  }
}

// Checks only that the index exists, not that the entry bears the showcase's name; Upgrade
// establishes that through Entry before it starts a purchase.
template <class F>
void CharacterShowCase<F>::SaveChanges(int id, int newprice) {
  Player* p = MenuCommon::Profile("SaveChanges");
  if (!p) return;
  auto& roster = F::Roster(p->data);
  if (!roster || id < 0 || id >= static_cast<int>(roster->size())) {
    engine::Log::Error(engine::Cat(">>> SaveChanges: no ", F::kName, " roster entry ", id, "; nothing is saved"));
    return;
  }
  auto& entry = (*roster)[static_cast<size_t>(id)];
  entry.Damage = Damage;
  entry.Health = Health;
  entry.Level = Level;
  entry.UpgradePrice = newprice;
  p->SaveAll();
}

// ------------------------------------------------------------------ shop panel

template <class F>
void CharacterShopView<F>::Init() {
  Player* p = Player::instance.get();
  if (!p) return;
  const auto& roster = F::Roster(p->data);
  if (!roster) return;
  // Cards are only hidden here, so running Init again cannot bring one back; that is why an undone
  // purchase calls ShowCard.
  for (const auto& row : ShopItems) {
    for (const auto& entry : *roster) {
      if (row.name == entry.name) SetShown(row.card, false);
    }
  }
}

template <class F>
void CharacterShopView<F>::ShowCard(const std::string& name) {
  for (const auto& row : ShopItems) {
    if (row.name == name) SetShown(row.card, true);
  }
}

template <class F>
void CharacterShopView<F>::Close() {
  if (auto* menu = F::Menu()) menu->Init();
  gameObject()->SetActive(false);
}

// ------------------------------------------------------------------ shop manager

template <class F>
void CharacterShopManager<F>::Awake() {
  LoadCatalogue();
}

template <class F>
void CharacterShopManager<F>::LoadCatalogue() {
  // With no path or a null document the scene's catalogue stays in use. The starter index is not
  // checked here; FirstInit does that before using it.
  if (catalogue.empty()) return;
  nlohmann::json doc = MenuCommon::LoadData(catalogue, "Character shop");
  if (doc.is_null()) return;
  MenuCommon::ReadMember(doc, "characters", characters, catalogue);
  MenuCommon::ReadMember(doc, "currentIndex", currentIndex, catalogue);
}

// The guard to pass before GetCharacter, which throws for the same indexes this refuses. With 5
// entries, 0 to 4 pass and 5 is logged; an empty catalogue refuses every index.
template <class F>
bool CharacterShopManager<F>::InCatalogue(int index, const char* what) const {
  if (index >= 0 && index < static_cast<int>(characters.size())) return true;
  engine::Log::Error(engine::Cat(">>> ", what, ": the ", F::kName, " catalogue has no entry ", index, " (it has ",
                                 static_cast<int>(characters.size()), ")"));
  return false;
}

template <class F>
typename F::Record CharacterShopManager<F>::GetCharacter(int index) {
  engine::Log::Info("POKUPAY");
  if (index < 0 || index >= static_cast<int>(characters.size()))
    throw std::out_of_range(engine::Cat("no catalogue entry ", index));
  return characters[static_cast<size_t>(index)].Copy();
}

template <class F>
void CharacterShopManager<F>::FirstInit() {
  engine::Log::Error(F::kFirstInitLine);
  Player* p = MenuCommon::Profile("FirstInit");
  if (!p) return;
  bool& firstInit = F::FirstInitFlag(p->data.playerData);
  if (!firstInit) return;
  // Without a starter the flag stays set, so a mended catalogue grants it later.
  if (!InCatalogue(currentIndex, "FirstInit")) return;
  // A nickname the save holds is the player's; only an empty one is drawn.
  if constexpr (F::kDrawsNickname) {
    PlayerOnlineData& online = p->data.playerOnlineData;
    if (online.IsNicknameEmpty()) online.Nickname = "PLAYER" + std::to_string(engine::Random::Range(1000, 9999));
  }
  auto& roster = EnsureList(F::Roster(p->data));
  roster->push_back(GetCharacter(currentIndex));
  // The starter was appended, so its index is the new size less one: 0 in an empty roster, 2 if
  // two entries were there before.
  F::Selection(p->data) = static_cast<int>(roster->size()) - 1;
  roster->back().isBuy = true;
  // Cleared before SaveAll, so the same save covers both the starter and the spent flag.
  firstInit = false;
  p->SaveAll();
}

// Compares names because catalogue and roster positions are unrelated: catalogue entry 3 may be
// roster entry 0. The answer is also left in OwnedFlag(), which becomes false when there is no
// player or the index is bad.
template <class F>
bool CharacterShopManager<F>::OwnTest(int index) {
  bool owned = false;
  Player* p = Player::instance.get();
  if (p && InCatalogue(index, "Owned test")) {
    const auto& roster = F::Roster(p->data);
    const std::string& name = characters[static_cast<size_t>(index)].name;
    if (roster) {
      for (const auto& entry : *roster) owned = owned || entry.name == name;
    }
  }
  OwnedFlag() = owned;
  return owned;
}

template <class F>
void CharacterShopManager<F>::BuyOrSelect(int i) {
  Player* p = MenuCommon::Profile("Buy");
  if (!p || !InCatalogue(i, "Buy")) return;
  Data& data = p->data;
  // This reference stays valid through the purchase, since a grant appends to the roster and
  // leaves the catalogue vector alone.
  const typename F::Record& wanted = characters[static_cast<size_t>(i)];

  if (OwnTest(i)) {
    // Owned: select it (the last entry of that name); no coins move.
    const auto& roster = *F::Roster(data);
    // OwnTest returned true, so the roster exists and holds at least one match; the dereference
    // above relies on that.
    for (size_t b = 0; b < roster.size(); ++b) {
      if (roster[b].name != wanted.name) continue;
      F::Selection(data) = static_cast<int>(b);
      p->SaveAll();
    }
    if (auto* menu = F::Menu()) F::Activate(*menu);
    p->SaveAll();
    if (auto* menu = F::Menu()) menu->UpdateBank();
    return;
  }

  // A free grant has no payment that could fail, so the undo returned by AddToRoster is dropped.
  // For a faction without kHonoursGrantedFree the entry's flag is ignored and the price applies.
  if (F::kHonoursGrantedFree && wanted.GrantedFree) {
    AddToRoster(i);
    ShowGranted();
    return;
  }

  // The roster is changed inside the callback, and its undo goes back to TryToBuy. The menu and
  // shop cards are refreshed only after success.
  if (!MenuCommon::TryToBuy(*p, wanted.priceCash, "Buy", [this, i] { return AddToRoster(i); })) {
    FactionMenuLinks::ShowNotMoneyPanel();
    p->SaveAll();
    if (auto* menu = F::Menu()) menu->UpdateBank();
    return;
  }
  ShowGranted();
}

template <class F>
std::function<void()> CharacterShopManager<F>::AddToRoster(int i) {
  Player* p = Player::instance.get();
  if (!p) return nullptr;
  engine::Log::Info("Buy!");
  auto& roster = EnsureList(F::Roster(p->data));
  // Must be read before the selection moves to the new entry, or the undo would have nothing to
  // return to.
  int previous = F::Selection(p->data);
  roster->push_back(GetCharacter(i));
  int added = static_cast<int>(roster->size()) - 1;
  F::Selection(p->data) = added;
  roster->back().isBuy = true;
  std::string name = roster->back().name;
  engine::Ref<CharacterShopManager<F>> self = this;
  // Captures values and a Ref, not pointers into the roster, because later purchases can
  // reallocate the list or shift its entries before this runs.
  return [self, name, added, previous] {
    Player* owner = Player::instance.get();
    if (!owner) return;
    auto& list = F::Roster(owner->data);
    if (!list) return;
    // The entry it added: at its place, else the last of its name.
    int at = -1;
    if (added < static_cast<int>(list->size()) && (*list)[static_cast<size_t>(added)].name == name) {
      at = added;
    } else {
      for (int b = static_cast<int>(list->size()) - 1; b >= 0 && at < 0; --b)
        if ((*list)[static_cast<size_t>(b)].name == name) at = b;
    }
    if (at < 0) return;
    list->erase(list->begin() + at);
    // Erasing moves later entries down one place, and the selection must follow its character.
    // With the entry added at 3 and 1 selected before, undoing at once restores 1. If a further
    // purchase had selected 4, that character now sits at 3, so the selection drops to 3. A
    // selection below the erased place is untouched.
    int& selection = F::Selection(owner->data);
    if (selection == at) {
      selection = previous;
    } else if (selection > at) {
      --selection;
    }
    CharacterShopManager<F>* shop = self.get();
    if (CharacterShopView<F>* view = shop ? shop->ShopView() : nullptr) view->ShowCard(name);
    if (auto* menu = F::Menu()) {
      F::Activate(*menu);
      menu->UpdateBank();
    }
  };
}

template <class F>
void CharacterShopManager<F>::ShowGranted() {
  Player* p = Player::instance.get();
  if (!p) return;
  p->SaveAll();
  if (auto* menu = F::Menu()) menu->UpdateBank();
  if (auto* menu = F::Menu()) F::Activate(*menu);
  // Init hides the cards of whatever the roster holds, so it has to come after the character was
  // added.
  if (auto* view = ShopView()) view->Init();
  p->SaveAll();
  if (auto* menu = F::Menu()) menu->UpdateBank();
}

// Adds a character without payment or an undo. The change is made in memory only: nothing here
// saves the profile or refreshes the menu.
template <class F>
void CharacterShopManager<F>::Give(int id) {
  Player* p = MenuCommon::Profile("Give");
  if (!p || !InCatalogue(id, "Give")) return;
  auto& roster = EnsureList(F::Roster(p->data));
  typename F::Record copy = GetCharacter(id);
  copy.isBuy = true;
  roster->push_back(copy);
  F::Selection(p->data) = 0;
}

template <class F>
void CharacterShopManager<F>::SpawnCharacter() {
  if (auto* menu = LinkedMenu()) F::Activate(*menu);
  if (auto* menu = F::Menu()) menu->UpdateBank();
}

// ------------------------------------------------------------------ roster panel

template <class F>
void CharacterInventoryView<F>::Awake() {
  // ShowCases() returns the list by value, so this is a snapshot: later changes to the menu's own
  // list do not reach it. Without a menu the existing list is kept.
  if (auto* menu = LinkedMenu()) ShowCaseList() = menu->ShowCases();
}

template <class F>
void CharacterInventoryView<F>::Init() {
  Player* p = Player::instance.get();
  if (!p) return;
  const auto& roster = F::Roster(p->data);
  if (!roster) return;
  // Rows are only unlocked, never locked again. If a name occurs twice in the roster, the later
  // entry's level is the one left showing.
  for (const auto& row : ShopItems) {
    for (const auto& entry : *roster) {
      if (row.name != entry.name) continue;
      SetShown(row.close, false);
      SetShown(row.open, true);
      if (engine::Button* b = row.button.get()) b->SetInteractable(true);
      SetText(row.levelText, "LEVEL " + std::to_string(entry.Level));
    }
  }
}

// The id is a position in the showcase list, not a roster index; the upgrade panel finds the
// roster index by name. Both objects are checked before any panel is switched, so a failed call
// leaves the screen as it was.
template <class F>
void CharacterInventoryView<F>::OpenUpgrade(int id) {
  auto& list = ShowCaseList();
  ShowCase* chosen = id >= 0 && id < static_cast<int>(list.size()) ? list[static_cast<size_t>(id)].get() : nullptr;
  CharacterUpgradeView<F>* upgrade = Upgrade();
  if (!chosen || !upgrade) {
    engine::Log::Error(engine::Cat(">>> OpenUpgrade: ", !chosen ? "no showcase " : "no upgrade panel for showcase ",
                                   id, " in the ", F::kName, " roster panel"));
    return;
  }
  SetShown(panelUpgrade, true);
  SetShown(panelInventory, false);
  // Hide all the models first: Init below turns the chosen one on, and the reverse order would
  // hide it again.
  for (const auto& showcase : list) {
    if (ShowCase* s = showcase.get()) s->gameObject()->SetActive(false);
  }
  upgrade->Init(chosen);
}

template <class F>
void CharacterInventoryView<F>::Close() {
  if (auto* menu = LinkedMenu()) F::Activate(*menu);
}

// ------------------------------------------------------------------ upgrade panel

template <class F>
typename F::Record* CharacterUpgradeView<F>::Entry(const char* what) {
  Player* p = MenuCommon::Profile(what);
  ShowCase* showcase = playershowcase.get();
  if (!p || !showcase) {
    if (p) engine::Log::Error(engine::Cat(">>> ", what, ": no showcase is being upgraded"));
    return nullptr;
  }
  auto& roster = F::Roster(p->data);
  // The stored index may be out of date, since undoing a purchase can shift the roster. Hence the
  // range and the name must both agree.
  int id = RosterId();
  if (!roster || id < 0 || id >= static_cast<int>(roster->size()) ||
      (*roster)[static_cast<size_t>(id)].name != showcase->playerName) {
    // Upgrading or selecting another entry would change the wrong character.
    engine::Log::Error(engine::Cat(">>> ", what, ": the showcase '", showcase->playerName,
                                   "' has no owned ", F::kName, " character at roster index ", id));
    return nullptr;
  }
  // Points into the roster's vector, so use it at once; adding or erasing an entry can invalidate
  // it.
  return &(*roster)[static_cast<size_t>(id)];
}

template <class F>
void CharacterUpgradeView<F>::Init(ShowCase* agent) {
  if (!agent) {
    engine::Log::Error(engine::Cat(">>> The ", F::kName, " upgrade panel was opened without a showcase"));
    return;
  }
  agent->gameObject()->SetActive(true);
  // The order matters: this refreshes saveid for RosterId(), and Entry below reads both RosterId()
  // and playershowcase. If Entry finds no match, UpgradePrice keeps its last value, but Upgrade
  // will refuse to charge it because its own Entry call fails too.
  agent->InitCurrentChar();
  playershowcase = agent;
  RosterId() = agent->saveid;
  SetText(NameLabel(), agent->viewName);
  if (auto* entry = Entry("Upgrade panel")) UpgradePrice = entry->UpgradePrice;
  SetText(price, std::to_string(UpgradePrice));
  SetText(damage, engine::ToText(agent->Damage));
  SetText(health, engine::ToText(agent->Health));
  SetText(currentLevel, std::to_string(agent->Level));
}

template <class F>
void CharacterUpgradeView<F>::Choose() {
  Player* p = Player::instance.get();
  // A non-null result means that the profile and the showcase were both found, so they are used
  // below without further checks.
  if (!Entry("Choose")) return;
  F::Selection(p->data) = playershowcase->saveid;
  p->SaveAll();
  if (auto* menu = LinkedMenu()) F::Activate(*menu);
  CloseAll();
}

template <class F>
void CharacterUpgradeView<F>::CloseAll() {
  SetShown(mainpage, true);
  SetShown(panelUpgrade, false);
  SetShown(panelInventory, false);
}

// Forgets the showcase as well as hiding it, so Choose and Upgrade are refused until Init sets
// another. Close switches the panels but keeps the showcase.
template <class F>
void CharacterUpgradeView<F>::Back() {
  if (ShowCase* s = playershowcase.get()) s->gameObject()->SetActive(false);
  playershowcase = nullptr;
  Close();
}

template <class F>
void CharacterUpgradeView<F>::Close() {
  SetShown(panelUpgrade, false);
  SetShown(panelInventory, true);
}

template <class F>
void CharacterUpgradeView<F>::Upgrade() {
  if (!Entry("Upgrade")) return;
  Player* p = Player::instance.get();
  ShowCase* showcase = playershowcase.get();
  // The showcase is raised first, then SaveChanges copies its stats and the new price into the
  // roster entry and saves. The old values are taken beforehand so that the undo can work out what
  // was added.
  auto raise = [this, showcase] {
    float damage = showcase->Damage, health = showcase->Health;
    int price = UpgradePrice, level = showcase->Level;
    showcase->Damage = CharacterUpgrade::Raise(showcase->Damage);
    showcase->Health = CharacterUpgrade::Raise(showcase->Health);
    MenuCommon::AddCapped(showcase->Level, 1);
    int newPrice = CharacterUpgrade::NextPrice(UpgradePrice);
    UpgradePrice = newPrice;
    showcase->SaveChanges(RosterId(), newPrice);
    // Taken back as the differences, so two upgrades undo in any order.
    float addedDamage = showcase->Damage - damage, addedHealth = showcase->Health - health;
    // Damage going 25 to 27 to 30 records differences of 2 and 3. Undoing the first upgrade leaves
    // 28, and undoing the second then gives 25; restoring old values instead would lose the
    // upgrade still standing. A level that AddCapped leaves unchanged records 0.
    int addedPrice = newPrice - price, addedLevel = showcase->Level - level;
    engine::Ref<CharacterUpgradeView<F>> self = this;
    engine::Ref<ShowCase> model = showcase;
    // The id is captured by value because RosterId() changes when the panel opens for another
    // character. The name is checked with it, so a shifted roster never has the wrong entry
    // reduced.
    return [self, model, id = RosterId(), name = showcase->playerName, addedDamage, addedHealth, addedPrice,
            addedLevel] {
      Player* owner = Player::instance.get();
      auto* list = owner ? F::Roster(owner->data).get() : nullptr;
      if (list && id >= 0 && id < static_cast<int>(list->size()) && (*list)[static_cast<size_t>(id)].name == name) {
        auto& entry = (*list)[static_cast<size_t>(id)];
        entry.Damage -= addedDamage;
        entry.Health -= addedHealth;
        entry.Level -= addedLevel;
        entry.UpgradePrice -= addedPrice;
      }
      if (ShowCase* s = model.get()) {
        s->Damage -= addedDamage;
        s->Health -= addedHealth;
        s->Level -= addedLevel;
      }
      if (CharacterUpgradeView<F>* view = self.get()) {
        view->UpgradePrice -= addedPrice;
        // Redraws only if the panel still shows this model. It must follow the roster correction,
        // since Init reloads the stats and price from the roster entry.
        if (ShowCase* s = model.get(); s && view->playershowcase.get() == s) view->Init(s);
        if (auto* menu = view->LinkedMenu()) menu->UpdateBank();
      }
    };
  };
  if (!MenuCommon::TryToBuy(*p, UpgradePrice, "Upgrade", raise)) {
    FactionMenuLinks::ShowNotMoneyPanel();
    return;
  }
  // Reads the entry back from the roster, so the labels and the next price show what was stored.
  Init(showcase);
  if (auto* menu = LinkedMenu()) menu->UpdateBank();
}

// The header declares these instantiations extern, so the member bodies are generated here. A
// further faction would need its own lines in both places, or its members would not link.
template class CharacterShowCase<AgentFaction>;
template class CharacterShowCase<VorlinFaction>;
template class CharacterShopView<AgentFaction>;
template class CharacterShopView<VorlinFaction>;
template class CharacterShopManager<AgentFaction>;
template class CharacterShopManager<VorlinFaction>;
template class CharacterInventoryView<AgentFaction>;
template class CharacterInventoryView<VorlinFaction>;
template class CharacterUpgradeView<AgentFaction>;
template class CharacterUpgradeView<VorlinFaction>;
