#pragma once
// The multiplayer service's networked scene load, as the client sees it: a
// request and a loading progress that reaches 1 when the scene is in place.

#include <memory>
#include <string>

namespace netrelay {

class SceneSync {
 public:
  static void LoadLevel(const std::string& sceneName);
  // 0..1; 1 or more once the requested scene has loaded.
  static float LevelLoadingProgress();
};

}  // namespace netrelay
