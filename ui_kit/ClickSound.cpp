#include "ui_kit/ClickSound.h"

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Selectable.h"

ENGINE_COMPONENT(ClickSound) { FIELD(audioSource); }

void ClickSound::Awake() {
  if (!audioSource) audioSource = GetComponent<engine::AudioSource>();
  engine::Selectable::anyClicked.AddListener([this] { Play(); }, this);
}

void ClickSound::Play() {
  engine::AudioSource* source = audioSource.get();
  // One-shots, so that quick taps overlap rather than cut each other off.
  if (source && source->clip && source->isActiveAndEnabled()) source->PlayOneShot(source->clip);
}
