/*
 * Turns a load request into a routine that polls the load frame by frame and then runs the
 * caller's completion. Load and LoadOnline differ only in the flag that Start passes on, which
 * picks the engine's own loading or the network service's. A failed load ends the routine without
 * running the completion.
 */
#include "core/SceneLoader.h"

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "netrelay/SceneSync.h"

SceneLoader::SceneLoader(IRoutineRunner* routineRunner)
    : routineRunner_(routineRunner), runnerObject_(routineRunner ? routineRunner->RunnerComponent() : nullptr) {}

void SceneLoader::Load(const std::string& name, bool isGameScene, std::function<void()> onLoaded) {
  Start(name, isGameScene, false, std::move(onLoaded));
}

void SceneLoader::LoadOnline(const std::string& name, bool isGameScene, std::function<void()> onLoaded) {
  Start(name, isGameScene, true, std::move(onLoaded));
}

void SceneLoader::Start(const std::string& name, bool isGameScene, bool online, std::function<void()> onLoaded) {
  // With no runner the request is dropped silently and onLoaded does not run.
  if (!routineRunner_ || !runnerObject_) return;
  routineRunner_->StartRoutine(LoadScene(name, isGameScene, online, std::move(onLoaded)));
}

// Name and callback are taken by value: the coroutine lives on after the caller has returned, and
// reference parameters would dangle at the first suspension.
engine::Routine SceneLoader::LoadScene(std::string name, bool isGameScene, bool online,
                                       std::function<void()> onLoaded) {
  // This exit comes first, so an active scene skips the game-scene delay and, for an online
  // request, the network load too.
  if (engine::SceneManager::GetActiveSceneName() == name) {
    if (onLoaded) onLoaded();
    co_return;
  }
  if (online) {
    if (!netrelay::SceneSync::LoadLevel(name)) co_return;  // the service has logged why
    while (netrelay::SceneSync::LevelLoadingProgress() < 1.f) {
      // Tested on each pass, since a load that fails short of 1 would otherwise keep this loop
      // waiting forever.
      if (netrelay::SceneSync::LevelLoadFailed()) {
        engine::Log::Error("Scene '" + name + "' failed to load; the request is dropped");
        co_return;
      }
      co_await engine::NextFrame();
    }
  } else {
    auto op = engine::World::Current()->LoadSceneAsync(name);
    if (!op) co_return;  // the engine has logged the unknown name; nothing was unloaded
    while (!op->isDone) co_await engine::NextFrame();
    if (op->failed) {
      engine::Log::Error("Scene '" + name + "' failed to load; the request is dropped");
      co_return;
    }
  }
  if (isGameScene) co_await engine::WaitForSeconds(TimeToWaitLoadGameScene);
  if (onLoaded) onLoaded();
}
