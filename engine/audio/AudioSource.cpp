/*
 * Plays one source's clip, one-shots and pushed samples by adding them, block by block, into a
 * buffer the caller supplies. Play, PlayOneShot and PushSamples only set up state; MixInto later
 * reads it, adds the samples and moves the positions on. Enabling registers the source with the
 * current world's AudioSystem, and disabling stops all its sound and unregisters it. Pausing
 * freezes the clip, the one-shots and the stream together, since MixInto then returns at once.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioSystem.h"

namespace engine {

bool AudioSource::CanPlay(const char* what) const {
  if (isActiveAndEnabled()) return true;
  Log::Warning(std::string("Can not ") + what + " a disabled audio source ('" + name() + "')");
  return false;
}

// Restarts the clip only: one-shots and pushed samples go on. With no clip set the source ends up
// inactive, and a clip that was playing stops.
void AudioSource::Play() {
  if (!CanPlay("play")) return;
  paused_ = false;
  position_ = 0;
  playing_ = clip;
  active_ = static_cast<bool>(clip);
}

void AudioSource::Stop() {
  active_ = false;
  paused_ = false;
  position_ = 0;
  playing_.reset();
  oneShots_.clear();
  stream_.clear();
}

void AudioSource::Pause() { paused_ = true; }
void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& shot, float volumeScale) {
  if (!shot) {
    Log::Warning("PlayOneShot was called with a null AudioClip ('" + name() + "')");
    return;
  }
  if (!CanPlay("play a one-shot on")) return;
  if (oneShots_.size() >= kMaxOneShots) oneShots_.erase(oneShots_.begin());
  // A negative or NaN scale becomes 0: the shot is silent but still runs its length and counts in
  // isPlaying.
  oneShots_.push_back({shot, 0, volumeScale > 0 ? std::min(volumeScale, 16.f) : 0.f});
}

bool AudioSource::isPlaying() const { return !paused_ && (active_ || !oneShots_.empty()); }

float AudioSource::time() const { return static_cast<float>(position_) / AudioClip::kSampleRate; }

void AudioSource::PushSamples(const float* samples, size_t count) {
  stream_.insert(stream_.end(), samples, samples + count);
  while (stream_.size() > kMaxStream) stream_.pop_front();
}

void AudioSource::SkipLateStream(size_t count) {
  if (paused_) return;
  stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(std::min(count, stream_.size())));
}

void AudioSource::OnEnable() {
  if (World* w = World::Current()) w->System<AudioSystem>().Register(this);
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
  if (World* w = World::Current()) {
    if (auto* s = w->FindSystem<AudioSystem>()) s->Unregister(this);
  }
}

int AudioSource::ResolveGroup(const AudioMixer& target) {
  if (outputGroup.empty()) return -1;
  int g = target.FindGroup(outputGroup);
  // Only the last unknown name is remembered, so a source mixed every block does not fill the log,
  // while a changed name is reported again.
  if (g < 0 && warnedGroup_ != outputGroup) {
    warnedGroup_ = outputGroup;
    Log::Warning("Audio source '" + name() + "': mixer '" + target.name() + "' has no group '" + outputGroup + "'");
  }
  return g;
}

void AudioSource::MixInto(float* out, size_t frames) {
  if (paused_) return;
  // A new clip set while the old one plays stops the old one.
  if (active_ && playing_ != clip) {
    active_ = false;
    playing_.reset();
    position_ = 0;
  }
  const float gain = (mute || !out || !(volume > 0)) ? 0.f : std::min(volume, 1.f);
  const bool audible = gain > 0;

  // Silent, only the positions move: the samples are not even synthesised.
  if (active_ && playing_) {
    const size_t length = playing_->samples();
    // Everything before the position was made when it played (a loop wraps to 0).
    const float* data = audible ? playing_->SamplesUpTo(position_ + frames) : nullptr;
    // A block may cross the end of a loop. With 100 samples, position 90 and 30 frames, 10 samples
    // go to out[0..9], the position wraps to 0, and 20 more go to out[10..29]. An empty clip ends
    // here even when looping, or the loop would never finish.
    size_t done = 0;
    while (done < frames && active_) {
      if (position_ >= length) {
        if (loop && length > 0) {
          position_ = 0;
        } else {
          active_ = false;
          break;
        }
      }
      size_t n = std::min(frames - done, length - position_);
      if (audible) {
        for (size_t i = 0; i < n; ++i) out[done + i] += data[position_ + i] * gain;
      }
      position_ += n;
      done += n;
    }
    // Ends the clip in the block that plays its last sample, so isPlaying turns false without
    // waiting for another block.
    if (!loop && position_ >= length) active_ = false;
  }

  for (Voice& v : oneShots_) {
    const size_t length = v.clip->samples();
    size_t n = std::min(frames, length - std::min(v.position, length));
    if (audible) {
      const float* data = v.clip->SamplesUpTo(v.position + n);
      const float g = gain * v.scale;
      for (size_t i = 0; i < n; ++i) out[i] += data[v.position + i] * g;
    }
    v.position += n;
  }
  std::erase_if(oneShots_, [](const Voice& v) { return v.position >= v.clip->samples(); });

  // Queued samples are used up even when muted, so unmuting does not replay old sound.
  size_t n = std::min(frames, stream_.size());
  if (audible) {
    for (size_t i = 0; i < n; ++i) out[i] += stream_[i] * gain;
  }
  stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace engine

ENGINE_COMPONENT(engine::AudioSource) {
  FIELD(clip);
  FIELD(volume);
  FIELD(loop);
  FIELD(mute);
  FIELD(playOnAwake);
  FIELD(priority);
  FIELD(mixer);
  FIELD(outputGroup);
  METHOD(Play);
  METHOD(Stop);
  METHOD(Pause);
  METHOD(UnPause);
}

ENGINE_COMPONENT(engine::AudioListener) {}
