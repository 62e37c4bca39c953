#pragma once
// Sets the two exposed volume parameters of the game's audio mixer from the
// player's 0..1 sliders.

#include <memory>

#include "core/Services.h"

namespace engine {
class AudioMixer;
class AudioClip;
}  // namespace engine

class AudioService : public IService {
 public:
  static constexpr const char* MusicSoundsVolumeParam = "MusicSoundVolume";
  static constexpr const char* VoiceChatVolumeParam = "VoiceChatVolume";

  // Keeps the mixer; it also becomes the engine's default mixer, so sources
  // that name only a group are heard through it.
  explicit AudioService(std::shared_ptr<engine::AudioMixer> mixer);

  // 20 x the natural logarithm of max(volume, 0.001): 1 gives 0 dB, 0.5 gives
  // -13.86 dB, 0.001 and below give -138.16 dB.
  static float ConvertToMixerVolume(float volume);
  void SetMusicSoundsVolume(float volume);
  void SetVoiceChatVolume(float volume);
  // Plays nothing: the game's sounds are played by their own sources.
  void Play(const std::shared_ptr<engine::AudioClip>& clip);

  std::shared_ptr<engine::AudioMixer> mixer;

 private:
  void SetParameter(const char* name, float volume);
  bool warnedNoMixer_ = false;
};
