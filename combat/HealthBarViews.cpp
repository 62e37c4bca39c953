/*
 * Shows a character's health on a slider and a label, and registers the four screen variants.
 * InitStats sets the maximum, UpdateHealth changes only the current value, and both end in
 * ShowText.
 */
#include "combat/HealthBarViews.h"

#include "campaign/VorlinLevelSetter.h"
#include "combat/PlayerController.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace {
// A killing blow takes the health below 0 before it is settled; a bar never shows less than nothing.
float Shown(float health) { return health < 0 ? 0 : health; }
}  // namespace

void HealthBarView::InitStats(float maxHealth, float currentHealth) {
  currentHealth = Shown(currentHealth);
  // Kept even when a slider exists, so the text still has a maximum if the slider is gone later.
  shownMax_ = maxHealth;
  if (engine::Slider* s = healthSlider.get()) {
    s->SetMaxValue(maxHealth);
    s->SetValue(currentHealth);
  }
  ShowText(currentHealth);
}

void HealthBarView::UpdateHealth(float currentHealth) {
  currentHealth = Shown(currentHealth);
  if (engine::Slider* s = healthSlider.get()) s->SetValue(currentHealth);
  ShowText(currentHealth);
}

void HealthBarView::ShowText(float currentHealth) {
  engine::Text* t = healthText.get();
  if (!t) return;
  engine::Slider* s = healthSlider.get();
  // The slider's own maximum wins over the stored one. With no slider, the text shows a maximum of
  // 0 until InitStats has run.
  t->text = engine::Cat(currentHealth, "/", s ? s->maxValue() : shownMax_);
}

void VorlinGameplayView::Start() {
  VorlinLevelSetter* driver = VorlinLevelSetter::Instance.get();
  if (!driver) {
    engine::Log::Warning(">>> VorlinGameplayView: no Vorlin level driver in this scene; the boosters have no character");
    return;
  }
  // Copied once, so the driver must already hold its character here; without a driver, player
  // keeps its earlier value.
  player = driver->playerController;
}

ENGINE_COMPONENT(HealthBarView) {
  FIELD(healthText);
  FIELD(healthSlider);
}
ENGINE_COMPONENT(AgentGameplayView) {
  BASE(HealthBarView);
  FIELD(player);
}
ENGINE_COMPONENT(VorlinGameplayView) {
  BASE(HealthBarView);
  FIELD(player);
}
// The farm views add no fields of their own; text and slider come from the base.
ENGINE_COMPONENT(AgentFarmChipView) { BASE(HealthBarView); }
ENGINE_COMPONENT(VorlinFarmChipView) { BASE(HealthBarView); }
