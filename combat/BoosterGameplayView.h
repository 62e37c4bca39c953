#pragma once
// The in-level boosters the player owns: shield (no damage for 30 s), energy
// (double damage and one and a half times the speed for 30 s), speed (one and
// a half times the speed for 30 s) and second life (one revival at the next
// death). The controls' booster buttons start them; each shows an indicator,
// the timed ones with a fill that empties over the 30 s of game time. Every
// start lowers the owned count in the live save record only; the file gets it
// with the next save.
//
// The boosters act on the character the faction's level health bar names:
// AgentGameplayView.Instance.player (faction 0) or
// VorlinGameplayView.Instance.player (faction 1).

#include "combat/BoosterHooks.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine
class PlayerController;
struct Boosters;

class BoosterGameplayView : public engine::Component, public BoosterStarter {
 public:
  static constexpr float kBoosterSeconds = 30;
  static constexpr float kSpeedFactor = 1.5f;
  static constexpr float kDamageFactor = 2;

  // The scene's booster view: the first one to wake keeps it.
  static inline engine::Ref<BoosterGameplayView> Instance;

  engine::Ref<engine::GameObject> shieldBoosterView;
  bool isShieldActive = false;
  engine::Ref<engine::Image> shieldBoosterCount;
  engine::Ref<engine::GameObject> energyBoosterView;
  bool isEnergyActive = false;
  engine::Ref<engine::Image> energyBoosterCount;
  engine::Ref<engine::GameObject> speedBoosterView;
  bool isSpeedActive = false;
  engine::Ref<engine::Image> speedBoosterCount;
  engine::Ref<engine::GameObject> secondlifeBoosterView;
  // One saved speed for the energy and the speed booster alike: when the two
  // overlap, the later start saves the already raised speed.
  float oldspeed = 0;
  float olddamage = 0;

  // BoosterStarter
  void SetShieldBooster() override;
  void SetEnergyBooster() override;
  void SetSpeedBooster() override;
  void SetSecondlifeBooster() override;

  // Refreshes the second-life indicator (after a revival).
  void UpdateUI();
  // Refreshes the second-life indicator and tells whether a revival is armed.
  bool isSecondLifeActive();

  // Points the controls' BoosterHooks and the revival's BoosterRefreshHook
  // at Instance. Done once when the game loads; tests that swap the hooks
  // call it again.
  static void Hook();

  void Awake() override;

 private:
  enum class Kind { Shield, Energy, Speed };

  // The character the boosters act on, or null; `faction` receives the
  // current faction (-1 without a profile).
  PlayerController* Target(int* faction = nullptr) const;
  // Lowers one owned count in the live record. False (nothing spent, a
  // warning logged) when the booster could not act: no profile, or faction 0
  // or 1 without its level character.
  bool Spend(int Boosters::*count, const char* name);
  void StartTimed(Kind kind);
  engine::Routine TimedBooster(Kind kind);
  bool& ActiveFlag(Kind kind);
  engine::GameObject* View(Kind kind) const;
  engine::Image* Fill(Kind kind) const;
  void Apply(Kind kind, PlayerController* target);
  void Undo(Kind kind, PlayerController* target);
};
