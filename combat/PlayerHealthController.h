#pragma once
// The character's health. Offline it takes its maximum from the selected
// character's saved Health before the first frame and shows it on the
// faction's health bar (the farm bar when isFarm is set). Enemy strikes and
// bullets call TakeDamage (ignored while dead or shielded), pick-ups call Heal.
// At death an armed second life revives the character 2 s of game time later;
// otherwise the faction's level or farm driver settles the loss.

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/audio/AudioClip.h"

namespace engine {
class AudioSource;
}
class PlayerController;

class PlayerHealthController : public engine::Component {
 public:
  static constexpr float kReviveSeconds = 2;

  engine::Ref<PlayerController> playerController;
  float maxHealth = 100;
  float currentHealth = 0;
  bool isDead = false;
  std::vector<std::shared_ptr<engine::AudioClip>> kickSound;
  std::shared_ptr<engine::AudioClip> dieSound;
  engine::Ref<engine::AudioSource> audioSource;
  bool isFarm = false;      // set by the farm driver when it spawns the character
  bool shield = false;      // set while the shield booster runs: no damage
  bool secondlife = false;  // an armed revival, used up by the next death

  void TakeDamage(float damage);
  void Heal(float healAmount);
  void Respawn();

  // Names itself on its character when the template left that empty.
  void Awake() override;
  void Start() override;

 private:
  // Sends the current health to the bar the set-up chose.
  void UpdateUI();
  void Die();
  engine::Routine SecondLife();
  void SetDeathFlag(bool dead);
};
