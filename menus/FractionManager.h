#pragma once
// The faction of the menu: shows the object set of the current faction
// (Data.currentFraction: 0 Agents, 1 Vorlin) and hides the other, opens and
// closes the faction choice panel, and switches faction by saving the choice
// and loading the menu again. Any other faction value changes nothing.

#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

class AgentMenuManager;
class VorlinMenuManager;

class FractionManager : public engine::Component {
 public:
  int currentFraction = 0;  // the faction read at Init
  std::vector<engine::Ref<engine::GameObject>> AgentObjects;
  std::vector<engine::Ref<engine::GameObject>> VorlinObjects;
  engine::Ref<AgentMenuManager> agentMenuManager;
  engine::Ref<VorlinMenuManager> vorlinMenuManager;
  engine::Ref<engine::GameObject> universPanel;  // the faction choice panel

  void Start() override { Init(); }

  void Init();
  void FractionEnabler();
  void OpenFractionPanel();
  void CloseFractionPanel();
  void UpdateBank();
  // Saves the faction and loads the menu (build index 0) again.
  void ChangeFraction(int i);
};
