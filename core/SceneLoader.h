#pragma once
// Loads scenes by name with routines on the start-up object. A scene that is
// already active runs the completion at once; a game scene waits another
// 0.7 s of game time after it has loaded.

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

class IRoutineRunner {
 public:
  virtual ~IRoutineRunner() = default;
  virtual engine::RoutineHandle StartRoutine(engine::Routine routine) = 0;
  // The scene object the routines run on; they end with it.
  virtual engine::Component* RunnerComponent() = 0;
};

class SceneLoader {
 public:
  static constexpr float TimeToWaitLoadGameScene = 0.7f;

  explicit SceneLoader(IRoutineRunner* routineRunner);
  void Load(const std::string& name, bool isGameScene, std::function<void()> onLoaded);
  void LoadOnline(const std::string& name, bool isGameScene, std::function<void()> onLoaded);

 private:
  static engine::Routine LoadScene(std::string name, bool isGameScene, bool online, std::function<void()> onLoaded);
  void Start(const std::string& name, bool isGameScene, bool online, std::function<void()> onLoaded);
  IRoutineRunner* routineRunner_;
  engine::Ref<engine::Component> runnerObject_;
};
