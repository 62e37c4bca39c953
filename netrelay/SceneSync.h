#pragma once
// The multiplayer service's networked scene load, as the scene loader sees it:
// a request and a loading progress that reaches 1 when the scene is in place.
// It goes through the process's client (Client::LoadLevel), which holds its
// incoming queue back while the scene loads.

#include <string>

namespace netrelay {

class SceneSync {
 public:
  // False (with an error line) when the scene cannot be loaded at all.
  static bool LoadLevel(const std::string& sceneName);
  // 0..1; 1 once the requested scene has loaded.
  static float LevelLoadingProgress();
  // The last requested load failed: the progress will not reach 1.
  static bool LevelLoadFailed();
};

}  // namespace netrelay
