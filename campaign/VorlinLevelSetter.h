#pragma once
// The Vorlin level driver (faction 1): the shared design, no boss missions.
// The Vorlin health bar takes the character from playerController itself.

#include "campaign/LevelSetterBase.h"

class VorlinLevelSetter : public LevelSetterBase {
 public:
  static inline engine::Ref<VorlinLevelSetter> Instance;

  VorlinLevelSetter() { defaultCharacter = "Drone"; }
  int Faction() const override { return 1; }

  void Awake() override;

 protected:
  bool TakeMission(Mission& out) const override;
  void MarkPassed(int index, bool passed) override;
  int FactionLevel() const override;
};
