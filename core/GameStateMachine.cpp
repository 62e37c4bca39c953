/*
 * Runs the game from service start-up to the game loop. Building the machine enters
 * BootstrapState, which registers the services once the online services have answered and then
 * requests the menu scene. LoadSceneState starts the load, and its completion moves the machine on
 * to GameLoopState, which tells its listeners.
 */
#include "core/GameStateMachine.h"

#include "core/AudioService.h"
#include "core/CensorshipService.h"
#include "core/GameConstants.h"
#include "core/GameFactory.h"
#include "core/HttpService.h"
#include "core/SceneLoader.h"
#include "core/Services.h"
#include "core/StandaloneInput.h"
#include "engine/Resources.h"
#include "sdk/OnlineServices.h"

GameStateMachine::GameStateMachine(SceneLoader* sceneLoader, std::shared_ptr<engine::AudioMixer> mixer,
                                   IRoutineRunner* routineRunner, std::string blacklistPath) {
  states[typeid(BootstrapState)] = std::make_unique<BootstrapState>(this, mixer, routineRunner, blacklistPath);
  states[typeid(LoadSceneState)] = std::make_unique<LoadSceneState>(this, sceneLoader);
  states[typeid(GameLoopState)] = std::make_unique<GameLoopState>();
  // Comes last because bootstrapping leads on to the other states, which must already be in the
  // map.
  Enter<BootstrapState>();
}

BootstrapState::BootstrapState(GameStateMachine* machine, std::shared_ptr<engine::AudioMixer> m,
                               IRoutineRunner* runner, std::string path)
    : stateMachine(machine), mixer(std::move(m)), routineRunner(runner), blacklistPath(std::move(path)) {}

void BootstrapState::Enter() {
  std::weak_ptr<bool> alive = alive_;
  // Whatever the online services answer, the game goes on.
  sdk::OnlineServices::InitializeAsync(GameConstants::ServicesEnvironmentName, [this, alive](bool, std::string) {
    if (alive.expired()) return;
    // Services are registered before the menu is requested, so code in that scene can already look
    // them up.
    RegisterServices();
    stateMachine->Enter<LoadSceneState>(LoadScenePayload(GameConstants::Scenes::Menu, false, false, nullptr));
  });
}

void BootstrapState::RegisterServices() {
  Services::Register<AudioService>(std::make_shared<AudioService>(mixer));
  Services::Register<HttpService>(std::make_shared<HttpService>());
  Services::Register<GameFactory>(std::make_shared<GameFactory>());
  // HttpService has to be registered above, because the censorship service is handed the shared
  // instance found here.
  Services::Register<CensorshipService>(
      std::make_shared<CensorshipService>(Services::GetShared<HttpService>(), blacklistPath));
  // Registered under the base type, so users ask for BaseInput and GetBaseInput alone decides the
  // concrete class.
  Services::Register<BaseInput>(GetBaseInput());
}

std::shared_ptr<BaseInput> BootstrapState::GetBaseInput() { return std::make_shared<StandaloneInput>(); }

LoadSceneState::LoadSceneState(GameStateMachine* machine, SceneLoader* loader)
    : stateMachine(machine), sceneLoader(loader) {}

void LoadSceneState::Enter(LoadScenePayload payload) {
  std::weak_ptr<bool> alive = alive_;
  // Copied out because the completion can run after this call has returned and the payload is
  // gone.
  auto callback = payload.Callback;
  auto completion = [this, alive, callback] {
    // The machine enters the game loop before the callback runs, so a callback may request the
    // next scene at once. The callback runs even when this state no longer exists.
    if (!alive.expired()) OnLoaded();
    if (callback) callback();
  };
  if (payload.IsOnlineScene) {
    sceneLoader->LoadOnline(payload.SceneName, payload.IsGameScene, completion);
  } else {
    sceneLoader->Load(payload.SceneName, payload.IsGameScene, completion);
  }
}

void LoadSceneState::OnLoaded() {
  // Done after the load, when assets that just the previous scene used can be let go.
  engine::Resources::UnloadUnusedAssets();
  stateMachine->Enter<GameLoopState>();
}

void GameLoopState::Enter() {
  if (OnEntered.HasListeners()) OnEntered.Invoke();
}
