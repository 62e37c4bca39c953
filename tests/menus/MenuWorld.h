/*
 * Lets shop and season pass code run against counting components in place of the real faction
 * menus. SetUp spawns a player and one object with both fakes, then points the FactionMenuLinks
 * functions at them; TearDown puts the earlier functions back. A test changes the profile through
 * data() and cash(), acts, and compares counters, object states and log lines.
 */
#pragma once
// A world with a fresh profile and two stand-in faction menus that count what
// the shops ask of them; the Agent one carries the not-enough-coins panel.

#include <string>
#include <vector>

#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"
#include "menus/FactionMenuLinks.h"
#include "tests/core/CoreFixture.h"

// Calls only raise their counters, so a test compares the count before and after an action. The
// panel reference is filled from the scene JSON and handed back unchanged.
class FakeAgentMenu : public engine::Component, public AgentMenuLink {
 public:
  int inits = 0, activations = 0, banks = 0;
  engine::Ref<engine::GameObject> notmoneypanel;
  std::vector<engine::Ref<AgentShowCase>> Agents;

  void Init() override { ++inits; }
  void ActivateAgent() override { ++activations; }
  void UpdateBank() override { ++banks; }
  engine::GameObject* NotMoneyPanel() const override { return notmoneypanel.get(); }
  std::vector<engine::Ref<AgentShowCase>> ShowCases() const override { return Agents; }
};

// The same counters for the other faction, but without a not-enough-coins panel.
class FakeVorlinMenu : public engine::Component, public VorlinMenuLink {
 public:
  int inits = 0, activations = 0, banks = 0;
  std::vector<engine::Ref<VorlinShowCase>> Vorlinsts;

  void Init() override { ++inits; }
  void ActivateVorlin() override { ++activations; }
  void UpdateBank() override { ++banks; }
  std::vector<engine::Ref<VorlinShowCase>> ShowCases() const override { return Vorlinsts; }
};

class MenuWorld : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The links are static and shared by the whole test program, so the functions in force are
    // kept for TearDown.
    previousAgent_ = FactionMenuLinks::Agent;
    previousVorlin_ = FactionMenuLinks::Vorlin;
    Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]},
              {"name": "Menus", "components": [
                {"type": "FakeAgentMenu", "notmoneypanel": "Menus/NotMoney"}, {"type": "FakeVorlinMenu"}],
               "children": [{"name": "NotMoney", "active": false}]}])");
    profile = Player::instance.get();
    agentMenu = Find("Menus")->GetComponent<FakeAgentMenu>();
    vorlinMenu = Find("Menus")->GetComponent<FakeVorlinMenu>();
    // The lambdas read the Ref when called and capture `this`, so they must be replaced before the
    // fixture goes away.
    FactionMenuLinks::Agent = [this]() -> AgentMenuLink* { return agentMenu.get(); };
    FactionMenuLinks::Vorlin = [this]() -> VorlinMenuLink* { return vorlinMenu.get(); };
  }
  void TearDown() override {
    FactionMenuLinks::Agent = previousAgent_;
    FactionMenuLinks::Vorlin = previousVorlin_;
    CoreFixture::TearDown();
  }

  // No faction menu is live (the shops then show and refresh nothing).
  void WithoutMenus() {
    // This empties the function itself; it does not install one that returns null. Callers have to
    // test the link before they call it.
    FactionMenuLinks::Agent = nullptr;
    FactionMenuLinks::Vorlin = nullptr;
  }

  Data& data() { return profile->data; }
  // A reference into the live profile, so `cash() = 999` changes it directly.
  int& cash() { return profile->data.playerData.cash; }
  // An object by its path from a root, active or not.
  engine::GameObject* Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (auto& o : world->objects()) {
      // Children and objects marked for destruction are passed over: for "Menus/NotMoney" only a
      // live root named Menus is searched.
      if (!o->IsAlive() || o->IsDestroyRequested() || o->transform()->parent() || o->name != first) continue;
      if (slash == std::string::npos) return o.get();
      if (engine::Transform* t = o->transform()->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
  }
  bool Shown(const std::string& path) const {
    engine::GameObject* o = Find(path);
    return o && o->activeInHierarchy();
  }
  bool NotMoneyShown() const { return Shown("Menus/NotMoney"); }
  std::string TextAt(const std::string& path) const {
    engine::GameObject* o = Find(path);
    engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : "<missing>";
  }
  // Compares whole lines, not parts of them, and counts from the start of the log.
  int Count(const std::string& line) const {
    int n = 0;
    for (auto& e : log->Entries()) n += e.text == line ? 1 : 0;
    return n;
  }
  // The same text logged at another level is not counted.
  int ErrorCount(const std::string& line) const {
    int n = 0;
    for (auto& e : log->Entries()) n += e.text == line && e.level == engine::LogLevel::Error ? 1 : 0;
    return n;
  }

  Player* profile = nullptr;
  engine::Ref<FakeAgentMenu> agentMenu;
  engine::Ref<FakeVorlinMenu> vorlinMenu;

 private:
  std::function<AgentMenuLink*()> previousAgent_;
  std::function<VorlinMenuLink*()> previousVorlin_;
};
