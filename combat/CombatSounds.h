#pragma once
// The one-shot sounds of characters and enemies: a clip played once over what
// plays, or the game's warning when the source or the clip is missing.

#include <memory>
#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace combat_sounds {

void PlayOnce(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip);
// One clip of the list, chosen uniformly; clips that failed to load count as missing.
void PlayRandom(engine::AudioSource* source, const std::vector<std::shared_ptr<engine::AudioClip>>& clips);

}  // namespace combat_sounds
