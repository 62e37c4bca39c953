#pragma once
// Frame time of the running world. Scaled time follows the time scale (0 pauses
// game-time waits, fixed steps and scaled animation; frames keep running).

namespace engine {

class Time {
 public:
  static float deltaTime();          // scaled; the fixed step length inside FixedUpdate
  static float unscaledDeltaTime();
  static float fixedDeltaTime();     // 0.02 s
  static float time();               // scaled seconds since start
  static double timeAsDouble();
  static float unscaledTime();
  static double realtimeSinceStartupAsDouble();
  static float timeScale();
  static void SetTimeScale(float scale);
  static long frameCount();
  static bool inFixedStep();
};

}  // namespace engine
