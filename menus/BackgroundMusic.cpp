/*
 * Plays menu music as a chain of coroutines: PlayNext waits, starts a random clip and launches its
 * successor with that clip's length as the delay. Start begins the chain with no delay, provided
 * there are clips and an audio source.
 */
#include "menus/BackgroundMusic.h"

#include "core/Utilities.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/UIEvent.h"

ENGINE_COMPONENT(BackgroundMusic) { FIELD(music); }
UI_METHOD(BackgroundMusic, SetVolume);

void BackgroundMusic::Awake() { audioSource = gameObject()->GetComponent<engine::AudioSource>(); }

void BackgroundMusic::Start() {
  // The list is tested only here; PlayNext draws from it without checking, so it must not be
  // emptied later.
  if (music.empty()) {
    engine::Log::Warning(">>> The menu music has no clips; it stays silent");
    return;
  }
  if (!audioSource) {
    engine::Log::Warning(">>> The menu music has no audio source on '" + name() + "'");
    return;
  }
  StartCoroutine(PlayNext(0));
}

void BackgroundMusic::SetVolume(float volume) {
  if (engine::AudioSource* source = audioSource.get()) source->volume = volume;
}

engine::Routine BackgroundMusic::PlayNext(float delay) {
  co_await engine::WaitForSeconds(delay);
  std::shared_ptr<engine::AudioClip> clip = ArrayExtensions::GetRandom(music);
  engine::AudioSource* source = audioSource.get();
  // Returning before the next PlayNext is launched ends the chain for good once the source is
  // gone.
  if (!source) co_return;
  source->Stop();
  source->clip = clip;
  float length = 1;  // a clip that failed to load is skipped a second later
  if (clip) {
    source->Play();
    length = clip->length();
  }
  StartCoroutine(PlayNext(length));
}
