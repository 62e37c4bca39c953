#include "netrelay/SceneSync.h"

#include "engine/World.h"

namespace netrelay {

namespace {
std::shared_ptr<engine::AsyncOperation> gLoad;
}

void SceneSync::LoadLevel(const std::string& sceneName) { gLoad = engine::World::Current()->LoadSceneAsync(sceneName); }

float SceneSync::LevelLoadingProgress() {
  if (!gLoad) return 0;
  return gLoad->isDone && !gLoad->failed ? 1.f : gLoad->progress * 0.9f;
}

}  // namespace netrelay
