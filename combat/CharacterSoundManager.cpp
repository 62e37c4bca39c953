#include "combat/CharacterSoundManager.h"

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Reflection.h"

void CharacterSoundManager::PlayFootstep() {
  // Clips that failed to load stay in the list as empty entries; they count as missing.
  std::vector<std::shared_ptr<engine::AudioClip>> clips;
  for (auto& c : footstepSound) {
    if (c) clips.push_back(c);
  }
  if (clips.empty() || !audioSource) {
    engine::Log::Warning("Не установлен AudioSource или звук шагов.");
    return;
  }
  audioSource->PlayOneShot(clips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))]);
}

ENGINE_COMPONENT(CharacterSoundManager) {
  FIELD(footstepSound);
  FIELD(audioSource);
  METHOD(PlayFootstep);
}
ENGINE_COMPONENT(AgentSoundManager) { BASE(CharacterSoundManager); }
ENGINE_COMPONENT(VorlinSoundManager) { BASE(CharacterSoundManager); }
