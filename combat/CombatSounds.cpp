#include "combat/CombatSounds.h"

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/audio/AudioSource.h"

namespace combat_sounds {

void PlayOnce(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip) {
  if (!clip || !source) {
    engine::Log::Warning("Не установлен AudioSource или звук шагов.");
    return;
  }
  source->PlayOneShot(clip);
}

void PlayRandom(engine::AudioSource* source, const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
  std::vector<std::shared_ptr<engine::AudioClip>> loaded;
  for (auto& c : clips) {
    if (c) loaded.push_back(c);
  }
  // No draw without a source, so a missing source leaves the game's random sequence alone.
  PlayOnce(source, loaded.empty() || !source ? nullptr
                                  : loaded[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(loaded.size())))]);
}

}  // namespace combat_sounds
