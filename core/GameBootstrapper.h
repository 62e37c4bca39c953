#pragma once
// The start-up object of the first scene: starts the profile's state machine,
// owns the main-thread job queue, runs the routines that survive scene loads,
// and sends the player back to the menu after a long stay in the background.

#include <memory>
#include <string>

#include "core/SceneLoader.h"
#include "engine/Component.h"

namespace engine {
class AudioMixer;
}
class MainThreadQueue;
class Player;

class GameBootstrapper : public engine::Component, public IRoutineRunner {
 public:
  static constexpr int kLongPauseSeconds = 3600;

  std::shared_ptr<engine::AudioMixer> audioMixer;
  std::string blacklistFilePath;
  engine::Ref<Player> player;
  std::shared_ptr<MainThreadQueue> mainThread;
  int lastSecondEnterInPause = -1;

  // The start-up object that ran the chain; a second one (its scene loaded
  // again) removes itself instead of starting the game twice.
  static inline engine::Ref<GameBootstrapper> active;

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

  engine::RoutineHandle StartRoutine(engine::Routine routine) override;
  engine::Component* RunnerComponent() override { return this; }
};
