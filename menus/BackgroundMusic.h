#pragma once
// The menu music: a clip drawn at random from the list (the same one may come
// twice in a row), played to its end, then the next one. The waits count game
// time.

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

class BackgroundMusic : public engine::Component {
 public:
  std::vector<std::shared_ptr<engine::AudioClip>> music;
  engine::Ref<engine::AudioSource> audioSource;  // the source of the same object, taken when it wakes

  void Awake() override;
  void Start() override;
  void SetVolume(float volume);

 private:
  engine::Routine PlayNext(float delay);
};
