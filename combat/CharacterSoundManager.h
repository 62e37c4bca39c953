#pragma once
// Footsteps of a character's model, played on the model's "PlayFootstep"
// animation event. AgentSoundManager (faction 0) and VorlinSoundManager
// (faction 1) share this design.

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

class CharacterSoundManager : public engine::Component {
 public:
  std::vector<std::shared_ptr<engine::AudioClip>> footstepSound;
  engine::Ref<engine::AudioSource> audioSource;

  // One clip drawn uniformly from the list, over whatever plays already.
  void PlayFootstep();
};

class AgentSoundManager : public CharacterSoundManager {};
class VorlinSoundManager : public CharacterSoundManager {};
