#pragma once
// Mixes every active audio source once per frame, at the end of the frame:
// sources into their mixer groups, groups up their tree, the roots and the
// sources without a group into the output, scaled by the listener volume. The
// last block and its levels stay readable. With no device and no mixing asked
// for without one (Audio::SetMixWithoutDevice), the sources only move on.

#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/World.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class AudioSource;

class AudioSystem : public EngineSystem {
 public:
  void EndFrame() override;
  int Order() const override { return 100; }

  void Register(AudioSource* source);
  void Unregister(AudioSource* source);

  // Mixes the next `frames` samples now (the frame does this by itself).
  void Mix(size_t frames);

  AudioLevel OutputLevel() const { return outputLevel_; }
  const std::vector<float>& lastBlock() const { return block_; }
  size_t framesMixed() const { return framesMixed_; }
  size_t sourceCount() const;

 private:
  std::vector<Ref<AudioSource>> sources_;
  std::vector<std::weak_ptr<AudioMixer>> mixers_;  // every mixer fed so far
  std::vector<float> block_;
  std::vector<Ref<AudioSource>> walk_;               // scratch of one block
  std::vector<std::shared_ptr<AudioMixer>> live_;    // scratch: the mixers fed this block
  AudioLevel outputLevel_;
  double carry_ = 0;  // fractional frames left from earlier frames
  size_t framesMixed_ = 0;
};

}  // namespace engine
