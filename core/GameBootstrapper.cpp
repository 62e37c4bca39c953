/*
 * Awake lets one start-up object through, hands the profile its mixer and word list path, and then
 * creates the job queue that Update polls. OnApplicationPause works in pairs: the pause stores a
 * time and the resume measures from it.
 */
#include "core/GameBootstrapper.h"

#include "core/MainThreadQueue.h"
#include "core/Player.h"
#include "core/Utilities.h"
#include "engine/Clock.h"
#include "engine/audio/AudioMixer.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/World.h"

void GameBootstrapper::Awake() {
  if (active && active.get() != this) {
    engine::Log::Info("A second start-up object was removed; the game is already running");
    engine::Destroy(gameObject());
    return;
  }
  active = this;
  // A profile set on the component wins; the global instance is the fallback.
  if (!player) player = Player::instance;
  if (!player) {
    engine::Log::Error("The start-up object found no profile: the game cannot start");
    return;
  }
  player->Initialize(this, audioMixer, blacklistFilePath);
  mainThread = MainThreadQueue::Create();
  engine::DontDestroyOnLoad(gameObject());
}

void GameBootstrapper::Update() {
  // The queue stays null when Awake returned early, for a duplicate or a missing profile.
  if (mainThread) mainThread->CheckForJobs();
}

void GameBootstrapper::OnApplicationPause(bool paused) {
  if (paused) {
    lastSecondEnterInPause = DateTimeExtensions::UnixSeconds(engine::Clock::LocalNow());
    return;
  }
  if (lastSecondEnterInPause <= 0) return;
  int seconds = DateTimeExtensions::UnixSeconds(engine::Clock::LocalNow()) - lastSecondEnterInPause;
  engine::Log::Info(">>>>> SECONDS IN PAUSE: " + std::to_string(seconds));
  // Strictly more than an hour: paused at 1000, a resume at 4600 does nothing and one at 4601
  // loads the scene.
  if (seconds > kLongPauseSeconds && Player::instance) {
    Player::instance->LoadScene(GameSceneType::OnlineRoom, false, false, nullptr, std::nullopt);
  }
}

engine::RoutineHandle GameBootstrapper::StartRoutine(engine::Routine routine) {
  return StartCoroutine(std::move(routine));
}

ENGINE_COMPONENT(GameBootstrapper) {
  FIELD(audioMixer);
  FIELD(blacklistFilePath);
  FIELD(player);
}
