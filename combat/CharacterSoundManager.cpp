/*
 * Plays a random footstep clip through combat_sounds when called, and registers the two factions'
 * sound classes on one shared base.
 */
#include "combat/CharacterSoundManager.h"
#include "combat/CombatSounds.h"

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Reflection.h"

void CharacterSoundManager::PlayFootstep() {
  combat_sounds::PlayRandom(audioSource.get(), footstepSound);
}

ENGINE_COMPONENT(CharacterSoundManager) {
  FIELD(footstepSound);
  FIELD(audioSource);
  // Registered by name for the animation event; renaming it breaks that link.
  METHOD(PlayFootstep);
}
ENGINE_COMPONENT(AgentSoundManager) { BASE(CharacterSoundManager); }
ENGINE_COMPONENT(VorlinSoundManager) { BASE(CharacterSoundManager); }
