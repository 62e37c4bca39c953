#pragma once
// Sound components. An AudioSource plays its clip (Play / Stop / Pause), any
// number of overlapping one-shots (PlayOneShot) and a stream of samples pushed by
// code (a voice speaker), through one group of a mixer. The AudioListener's
// volume and pause act on everything that plays, for the whole run.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class AudioSource : public Component {
 public:
  static constexpr size_t kMaxOneShots = 32;              // the oldest one-shot gives way
  static constexpr size_t kMaxStream = AudioClip::kSampleRate;  // one second of pushed samples

  std::shared_ptr<AudioClip> clip;
  float volume = 1;       // 0..1
  bool loop = false;
  bool mute = false;      // a muted source goes on playing, silently
  bool playOnAwake = true;
  int priority = 128;     // 0 is the highest; kept for the mix's future voice limit
  // Where the sound goes: a group of `mixer`, or of the default mixer
  // (Audio::SetDefaultMixer) when `mixer` is null. No group named: the mixer's
  // default group, or straight to the output when it has none (or no mixer).
  std::shared_ptr<AudioMixer> mixer;
  std::string outputGroup;

  // Starts the clip from its beginning; a warning when the source is disabled.
  void Play();
  void Stop();  // the clip, its one-shots and the pushed stream
  void Pause();
  void UnPause();
  // Plays a clip once over whatever plays already, at volume * volumeScale.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
  // True while the clip or a one-shot plays (false while paused).
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  float time() const;  // seconds into the clip
  size_t oneShotCount() const { return oneShots_.size(); }

  // Queues samples (48 kHz mono) that play once, as they come; the oldest are
  // dropped beyond one second. They play whenever the source is active.
  void PushSamples(const float* samples, size_t count);
  size_t queuedSamples() const { return stream_.size(); }
  // The device played `count` samples of silence for want of sound in time (a
  // late frame). Pushed samples are live, so the ones that were due then are
  // dropped, and a voice does not lag more with every late frame; a clip
  // plays on from where it was.
  void SkipLateStream(size_t count);

  void OnEnable() override;
  void OnDisable() override;

  // Adds this source's next `frames` samples into out and moves on (the audio
  // system calls it once per block).
  void MixInto(float* out, size_t frames);
  // The group of target this source feeds, or -1 (an unknown name is reported once).
  int ResolveGroup(const AudioMixer& target);

 private:
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    size_t position = 0;
    float scale = 1;
  };
  bool CanPlay(const char* what) const;

  std::shared_ptr<AudioClip> playing_;  // the clip Play started
  size_t position_ = 0;
  bool active_ = false;  // Play ran and the clip has not ended
  bool paused_ = false;
  std::vector<Voice> oneShots_;
  std::deque<float> stream_;
  std::string warnedGroup_;
};

// The ears of the scene. Its volume (0 silent .. 1 full) and pause are one
// engine-wide setting that lasts across scenes.
class AudioListener : public Component {
 public:
  static inline float volume = 1;
  static inline bool pause = false;
};

}  // namespace engine
