#pragma once
// The Vorlin choice of the faction panel, locked until the Agent campaign is
// far enough: the Vorlin faction opens once the first Agent mission not
// passed is levelsToOpen or later (missions 0 to 99 passed with the default).

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

class FractionManager;

class UniverseManager : public engine::Component {
 public:
  engine::Ref<FractionManager> fractionManager;
  engine::Ref<engine::GameObject> vorlinFractionOpen;   // the choice, unlocked
  engine::Ref<engine::GameObject> vorlinFractionClose;  // its locked form
  int levelsToOpen = 100;

  // Shows the locked or the open form.
  void OnEnable() override;
  // Button: switches to the Vorlin faction when unlocked; otherwise only logs.
  void ChangeFractionToVorlin();

  bool IsVorlinOpen() const;
};
