#pragma once
// What the shops, the booster shop, the gifts, the promo codes and the season
// pass need of the two faction menu managers, without depending on them.
//
// AgentMenuManager implements AgentMenuLink and VorlinMenuManager implements
// VorlinMenuLink; each installs, in its source file, a function that returns
// its published live instance (null when there is none):
//
//   static const bool linked = [] {
//     FactionMenuLinks::Agent = []() -> AgentMenuLink* { return AgentMenuManager::instance.get(); };
//     return true;
//   }();
//
// Scene links to a manager (the shops' agentMenuManager / vorlinMenuManager)
// are InterfaceRef<AgentMenuLink> / InterfaceRef<VorlinMenuLink>: written in a
// document as the path of the manager's object. An unset link falls back to
// the published instance.

#include <functional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"

class AgentShowCase;
class VorlinShowCase;

class AgentMenuLink {
 public:
  virtual ~AgentMenuLink() = default;
  // The faction's first-run grant, then the showcase of the selection.
  virtual void Init() = 0;
  // Shows the showcase of the selected roster entry.
  virtual void ActivateAgent() = 0;
  // Refreshes the Agent menu's coin labels.
  virtual void UpdateBank() = 0;
  // notmoneypanel: the one not-enough-coins panel of both factions (may be null).
  virtual engine::GameObject* NotMoneyPanel() const = 0;
  // Agents: the menu's showcase models.
  virtual std::vector<engine::Ref<AgentShowCase>> ShowCases() const = 0;
};

class VorlinMenuLink {
 public:
  virtual ~VorlinMenuLink() = default;
  virtual void Init() = 0;
  virtual void ActivateVorlin() = 0;
  virtual void UpdateBank() = 0;
  // Vorlinsts: the menu's showcase models.
  virtual std::vector<engine::Ref<VorlinShowCase>> ShowCases() const = 0;
};

struct FactionMenuLinks {
  // AgentMenuManager.instance and VorlinMenuManager.Instance, installed by the managers.
  static inline std::function<AgentMenuLink*()> Agent;
  static inline std::function<VorlinMenuLink*()> Vorlin;

  static AgentMenuLink* AgentMenu() { return Agent ? Agent() : nullptr; }
  static VorlinMenuLink* VorlinMenu() { return Vorlin ? Vorlin() : nullptr; }

  // Shows the Agent menu's not-enough-coins panel when that menu is live;
  // otherwise nothing is shown.
  static void ShowNotMoneyPanel();
  // The coin labels of a faction: 1 the Vorlin menu's, 0 the Agent menu's,
  // any other value none. A missing menu is skipped.
  static void UpdateBank(int fraction);
  // The same for the profile's current faction (Data.currentFraction).
  static void UpdateCurrentBank();
};
