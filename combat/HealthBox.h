#pragma once
// A health pick-up placed in a scene: a trigger that heals the character
// touching it by 600 (never above the maximum), swaps the closed model for the
// opened one and removes itself 1.5 s of game time later. Every contact in
// that time heals again.

#include "engine/Component.h"
#include "engine/Routine.h"

class HealthBox : public engine::Component {
 public:
  static constexpr float kHealAmount = 600;
  static constexpr float kLingerSeconds = 1.5f;

  engine::Ref<engine::GameObject> healthBox;        // the closed model
  engine::Ref<engine::GameObject> healthBoxOpened;  // the opened model

  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::Routine Open();
};
