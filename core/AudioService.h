#pragma once
// Sets the two exposed volume parameters of the game's audio mixer.

#include <memory>

#include "core/Services.h"

namespace engine {
class AudioMixer;
}

class AudioService : public IService {
 public:
  explicit AudioService(std::shared_ptr<engine::AudioMixer> mixer);
  std::shared_ptr<engine::AudioMixer> mixer;
};
