#pragma once
// The click a player hears: plays the clip of its audio source once on every
// click a button or a toggle reacts to while it lives, whichever object of
// the scene (or of a template) the widget sits on. A click that turns the
// game's sound off is not heard, since the switch acts first.

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class AudioSource;
}

class ClickSound : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> audioSource;  // the one on this object when unset

  void Awake() override;

 private:
  void Play();
};
