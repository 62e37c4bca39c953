/*
 * Starts the player's boosters, applies their effects and shows their indicators. A timed booster
 * goes from StartTimed through Spend, which takes one from the profile, to the TimedBooster
 * coroutine, which applies the effect, drains the fill image and undoes the effect. The second
 * life has no timer: it is a flag on the character's health controller, and isSecondLifeActive
 * brings its indicator in line with that flag. The character is looked up through Target, by the
 * profile's current faction.
 */
#include "combat/BoosterGameplayView.h"

#include "combat/BoosterRefreshHook.h"
#include "combat/HealthBarViews.h"
#include "combat/PlayerController.h"
#include "combat/PlayerHealthController.h"
#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/ui/Graphic.h"

ENGINE_COMPONENT(BoosterGameplayView) {
  FIELD(shieldBoosterView);
  FIELD(isShieldActive);
  FIELD(shieldBoosterCount);
  FIELD(energyBoosterView);
  FIELD(isEnergyActive);
  FIELD(energyBoosterCount);
  FIELD(speedBoosterView);
  FIELD(isSpeedActive);
  FIELD(speedBoosterCount);
  FIELD(secondlifeBoosterView);
  FIELD(oldspeed);
  FIELD(olddamage);
  METHOD(SetShieldBooster);
  METHOD(SetEnergyBooster);
  METHOD(SetSpeedBooster);
  METHOD(SetSecondlifeBooster);
  METHOD(UpdateUI);
}

// Both hooks look Instance up when they are called, not when they are set. They can therefore be
// installed before a view exists, and without one they give null or do nothing.
void BoosterGameplayView::Hook() {
  BoosterHooks::Instance = []() -> BoosterStarter* { return Instance.get(); };
  BoosterRefreshHook::UpdateUI = [] {
    if (BoosterGameplayView* v = Instance.get()) v->UpdateUI();
  };
}

// The controls' booster buttons and the revival reach the view through the hooks.
[[maybe_unused]] static const bool hooked = [] {
  // Runs during static initialisation, so the hooks are set before a view wakes. The value itself
  // is not needed; it exists to make the call happen.
  BoosterGameplayView::Hook();
  return true;
}();

namespace {

void Show(engine::GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

// Indexed by the numeric value of Kind without a check, so the order of the names must follow that
// enum.
const char* NameOf(int kind) {
  static const char* const names[] = {"shield", "energy", "speed"};
  return names[kind];
}

}  // namespace

void BoosterGameplayView::Awake() {
  if (!Instance) Instance = this;
  // The indicators' images are fills; documents cannot name an image's kind
  // (its field "type" is taken by the component's own type).
  for (engine::Image* fill : {shieldBoosterCount.get(), energyBoosterCount.get(), speedBoosterCount.get()}) {
    if (fill) fill->type = engine::ImageType::Filled;
  }
}

// Gives the character held by the current faction's view, or null when the view or its player is
// missing. The faction is written before the lookup, with -1 for no profile, so a caller can tell
// a missing character from a faction that has no view here.
PlayerController* BoosterGameplayView::Target(int* faction) const {
  Player* profile = Player::instance.get();
  int f = profile ? profile->data.currentFraction : -1;
  if (faction) *faction = f;
  if (f == 0) {
    if (AgentGameplayView* v = AgentGameplayView::Instance.get()) return v->player.get();
  } else if (f == 1) {
    if (VorlinGameplayView* v = VorlinGameplayView::Instance.get()) return v->player.get();
  }
  return nullptr;
}

// The member pointer selects which booster count is lowered, so one method serves all four kinds.
// Both refusals return before the count changes. The profile is not saved here.
bool BoosterGameplayView::Spend(int Boosters::*count, const char* name) {
  Player* profile = Player::instance.get();
  if (!profile) {
    engine::Log::Warning(engine::Cat(">>> No profile: the ", name, " booster is not started"));
    return false;
  }
  int faction = -1;
  PlayerController* target = Target(&faction);
  if ((faction == 0 || faction == 1) && !target) {
    // Nothing would carry the effect: keep the booster for a scene that has the character.
    engine::Log::Warning(engine::Cat(">>> No level character for the ", name, " booster; it stays unspent"));
    return false;
  }
  profile->data.boosters.*count -= 1;
  return true;
}

// Returns a reference so that TimedBooster can set and clear the flag through it. Speed is handled
// after the switch, which gives each path a return value.
bool& BoosterGameplayView::ActiveFlag(Kind kind) {
  switch (kind) {
    case Kind::Shield: return isShieldActive;
    case Kind::Energy: return isEnergyActive;
    case Kind::Speed: break;
  }
  return isSpeedActive;
}

engine::GameObject* BoosterGameplayView::View(Kind kind) const {
  switch (kind) {
    case Kind::Shield: return shieldBoosterView.get();
    case Kind::Energy: return energyBoosterView.get();
    case Kind::Speed: break;
  }
  return speedBoosterView.get();
}

engine::Image* BoosterGameplayView::Fill(Kind kind) const {
  switch (kind) {
    case Kind::Shield: return shieldBoosterCount.get();
    case Kind::Energy: return energyBoosterCount.get();
    case Kind::Speed: break;
  }
  return speedBoosterCount.get();
}

void BoosterGameplayView::SetShieldBooster() { StartTimed(Kind::Shield); }
void BoosterGameplayView::SetEnergyBooster() { StartTimed(Kind::Energy); }
void BoosterGameplayView::SetSpeedBooster() { StartTimed(Kind::Speed); }

void BoosterGameplayView::StartTimed(Kind kind) {
  // Tested before Spend, so pressing the button while the booster runs costs nothing.
  if (ActiveFlag(kind)) return;
  int Boosters::*count = kind == Kind::Shield   ? &Boosters::shieldBooster
                         : kind == Kind::Energy ? &Boosters::energyBooster
                                                : &Boosters::speedBooster;
  // The indicator and the coroutine come after a successful Spend, so a refused booster shows
  // nothing and has no effect.
  if (!Spend(count, NameOf(static_cast<int>(kind)))) return;
  Show(View(kind), true);
  StartCoroutine(TimedBooster(kind));
}

// Energy raises both damage and speed, and Speed raises speed alone. The earlier values go into
// oldspeed and olddamage before the change, because Undo puts those numbers back instead of
// dividing by the factors. The shield needs no saved value.
void BoosterGameplayView::Apply(Kind kind, PlayerController* target) {
  if (!target) return;
  switch (kind) {
    case Kind::Shield:
      if (PlayerHealthController* h = target->playerHealthController.get()) h->shield = true;
      break;
    case Kind::Energy:
      oldspeed = target->speed;
      olddamage = target->damage;
      target->damage = kDamageFactor * target->damage;
      target->speed = kSpeedFactor * target->speed;
      break;
    case Kind::Speed:
      oldspeed = target->speed;
      target->speed = kSpeedFactor * target->speed;
      break;
  }
}

void BoosterGameplayView::Undo(Kind kind, PlayerController* target) {
  if (!target) return;
  switch (kind) {
    case Kind::Shield:
      if (PlayerHealthController* h = target->playerHealthController.get()) h->shield = false;
      break;
    case Kind::Energy:
      target->speed = oldspeed;
      target->damage = olddamage;
      break;
    case Kind::Speed:
      target->speed = oldspeed;
      break;
  }
}

// Counts frame time up to kBoosterSeconds and resumes once per frame. The fill goes from near 1
// towards 0: at half the duration it is 1 - 0.5 = 0.5. The last frame can overshoot the duration,
// which gives a value slightly below 0.
engine::Routine BoosterGameplayView::TimedBooster(Kind kind) {
  const float duration = kBoosterSeconds;
  float elapsed = 0;
  ActiveFlag(kind) = true;
  Show(View(kind), true);
  Apply(kind, Target());
  while (elapsed < duration) {
    elapsed += engine::Time::deltaTime();
    if (engine::Image* fill = Fill(kind)) fill->SetFillAmount(1 - elapsed / duration);
    co_await engine::NextFrame();
  }
  ActiveFlag(kind) = false;
  Show(View(kind), false);
  // The character is looked up again instead of being kept across the waits, since it may be gone
  // by now; Undo accepts null.
  Undo(kind, Target());
  // Called for its side effect, the refresh of the second-life indicator; the result is not used.
  isSecondLifeActive();
}

void BoosterGameplayView::SetSecondlifeBooster() {
  // A second life that is already armed is not paid for twice.
  if (isSecondLifeActive()) return;
  if (!Spend(&Boosters::secondlifeBooster, "second-life")) return;
  Show(secondlifeBoosterView.get(), true);
  if (PlayerController* target = Target()) {
    // Nothing in this class clears the flag; the indicator follows it at the next
    // isSecondLifeActive call.
    if (PlayerHealthController* h = target->playerHealthController.get()) h->secondlife = true;
  }
}

// More than a query: it also shows or hides the indicator to match the flag. With faction 0 or 1
// and no character it hides the indicator and returns false; for other factions it returns false
// and leaves the indicator alone.
bool BoosterGameplayView::isSecondLifeActive() {
  int faction = -1;
  PlayerController* target = Target(&faction);
  if (faction != 0 && faction != 1) return false;
  PlayerHealthController* h = target ? target->playerHealthController.get() : nullptr;
  bool armed = h && h->secondlife;
  Show(secondlifeBoosterView.get(), armed);
  return armed;
}

void BoosterGameplayView::UpdateUI() { isSecondLifeActive(); }
