#pragma once
// The character's health bar on the screen: a slider and a "current/max" text.
// One design, four classes, each with its own first-wins Instance:
// AgentGameplayView and VorlinGameplayView in level scenes (they also name the
// character the in-level boosters act on), AgentFarmChipView and
// VorlinFarmChipView in the chip farm.

#include "engine/Component.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine
class PlayerController;

class HealthBarView : public engine::Component {
 public:
  engine::Ref<engine::Text> healthText;
  engine::Ref<engine::Slider> healthSlider;

  // Slider range 0..maxHealth at currentHealth; text "current/max".
  void InitStats(float maxHealth, float currentHealth);
  // Slider at currentHealth; the text is rebuilt (it shows the value unclamped).
  void UpdateHealth(float currentHealth);

 private:
  void ShowText(float currentHealth);
  float shownMax_ = 0;  // the maximum when there is no slider to hold it
};

// Publishes the view in its class's Instance when it wakes, unless a live one
// is there already.
template <class Self>
class HealthBarViewOf : public HealthBarView {
 public:
  static inline engine::Ref<Self> Instance;
  void Awake() override {
    if (!Instance) Instance = static_cast<Self*>(this);
  }
};

class AgentGameplayView : public HealthBarViewOf<AgentGameplayView> {
 public:
  engine::Ref<PlayerController> player;  // set by the Agent level driver
};

class VorlinGameplayView : public HealthBarViewOf<VorlinGameplayView> {
 public:
  engine::Ref<PlayerController> player;  // taken from the Vorlin level driver before the first frame

  void Start() override;
  // After the level driver, which creates the character in its own Start.
  int StartOrder() const override { return 10; }
};

class AgentFarmChipView : public HealthBarViewOf<AgentFarmChipView> {};
class VorlinFarmChipView : public HealthBarViewOf<VorlinFarmChipView> {};
