/*
 * Holds the machine, the state interfaces and the three states. A caller names the target state as
 * a template argument; ChangeState exits the old state and makes the new one active, and only then
 * does its Enter run, with or without a payload. The state objects live as long as the machine and
 * are entered again and again, so what they store carries over between visits.
 */
#pragma once
// The game state machine: three states keyed by type. Changing state exits the
// active one first. Bootstrap -> LoadScene -> GameLoop, and from then on every
// scene request goes GameLoop -> LoadScene -> GameLoop.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>

#include "engine/Event.h"
#include "engine/Routine.h"

namespace engine {
class AudioMixer;
}
class SceneLoader;
class IRoutineRunner;

// The part the machine can use without knowing a state's type: it stores and exits states through
// this base, while Enter differs in its parameters and is called on the concrete type.
class IExitableGameState {
 public:
  // Virtual because the machine's map deletes the states through this base.
  virtual ~IExitableGameState() = default;
  virtual void Exit() = 0;
};

class IGameState : public IExitableGameState {
 public:
  virtual void Enter() = 0;
};

// For states that need data to start; entering one without its payload does not compile.
template <class TPayload>
class IPayloadGameState : public IExitableGameState {
 public:
  virtual void Enter(TPayload payload) = 0;
};

struct LoadScenePayload {
  std::string SceneName;
  bool IsGameScene = false;
  bool IsOnlineScene = false;
  std::function<void()> Callback;

  LoadScenePayload() = default;
  LoadScenePayload(std::string name, bool isGameScene, bool isOnline, std::function<void()> callback)
      : SceneName(std::move(name)), IsGameScene(isGameScene), IsOnlineScene(isOnline), Callback(std::move(callback)) {}
};

class GameStateMachine {
 public:
  GameStateMachine(SceneLoader* sceneLoader, std::shared_ptr<engine::AudioMixer> mixer, IRoutineRunner* routineRunner,
                   std::string blacklistPath);

  template <class TState>
  void Enter() {
    // The state is already active when its Enter runs, so Enter may itself switch to another
    // state.
    ChangeState<TState>()->Enter();
  }

  // The payload type is deduced from the argument, so callers name just the state.
  template <class TState, class TPayload>
  void Enter(TPayload payload) {
    ChangeState<TState>()->Enter(std::move(payload));
  }

  template <class TState>
  TState* ChangeState() {
    // Null only before the first change, when there is nothing to exit.
    if (activeState) activeState->Exit();
    TState* state = GetState<TState>();
    activeState = state;
    return state;
  }

  // A type the machine does not hold is a programming error.
  template <class TState>
  TState* GetState() {
    // Looks up the exact type, so asking for a base such as IGameState finds nothing. The
    // constructor stores each state under its own type, which is what makes the static_cast below
    // valid.
    auto it = states.find(typeid(TState));
    if (it == states.end()) throw std::logic_error("the game state machine has no such state");
    return static_cast<TState*>(it->second.get());
  }

  // Does not own: it points into the states map.
  IExitableGameState* activeState = nullptr;

 private:
  std::map<std::type_index, std::unique_ptr<IExitableGameState>> states;
};

class BootstrapState : public IGameState {
 public:
  BootstrapState(GameStateMachine* stateMachine, std::shared_ptr<engine::AudioMixer> mixer,
                 IRoutineRunner* routineRunner, std::string blacklistPath);
  void Enter() override;
  void Exit() override {}
  void RegisterServices();

 private:
  std::shared_ptr<class BaseInput> GetBaseInput();
  GameStateMachine* stateMachine;
  std::shared_ptr<engine::AudioMixer> mixer;
  IRoutineRunner* routineRunner;
  std::string blacklistPath;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // answers after the machine is gone do nothing

 public:
  ~BootstrapState() override { *alive_ = false; }
};

class LoadSceneState : public IPayloadGameState<LoadScenePayload> {
 public:
  LoadSceneState(GameStateMachine* stateMachine, SceneLoader* sceneLoader);
  void Enter(LoadScenePayload payload) override;
  void Exit() override {}

 private:
  void OnLoaded();
  GameStateMachine* stateMachine;
  SceneLoader* sceneLoader;
  // Load completions hold a weak pointer to this and skip the state once its destruction has
  // released it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~LoadSceneState() override { *alive_ = false; }
};

class GameLoopState : public IGameState {
 public:
  void Enter() override;
  void Exit() override {}
  engine::Event<> OnEntered;
};
