/*
 * Both volume setters go through SetParameter, which converts the slider value and writes it to
 * the mixer under the parameter's name.
 */
#include "core/AudioService.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"

// In the body, mixer is the member; the argument m has been moved from and is empty by then.
AudioService::AudioService(std::shared_ptr<engine::AudioMixer> m) : mixer(std::move(m)) {
  if (mixer) engine::Audio::SetDefaultMixer(mixer);
}

float AudioService::ConvertToMixerVolume(float volume) {
  // Written so that a volume that is not a number counts as the floor too.
  float v = volume > 0.001f ? volume : 0.001f;
  return 20.f * std::log(v);
}

void AudioService::SetParameter(const char* name, float volume) {
  if (!mixer) {
    // Logged once per service, since a slider can send many values in a row.
    if (!warnedNoMixer_) engine::Log::Warning(">>> AudioService has no audio mixer; volumes are not applied");
    warnedNoMixer_ = true;
    return;
  }
  mixer->SetFloat(name, ConvertToMixerVolume(volume));
}

void AudioService::SetMusicSoundsVolume(float volume) { SetParameter(MusicSoundsVolumeParam, volume); }

void AudioService::SetVoiceChatVolume(float volume) { SetParameter(VoiceChatVolumeParam, volume); }

void AudioService::Play(const std::shared_ptr<engine::AudioClip>&) {}
