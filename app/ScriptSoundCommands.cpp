// Script commands about what a player hears, so a test can cut a recording of
// the sound device (SDL's disk driver writes every sample it plays to a file)
// at the script's steps:
//   audio-mark NAME                prints "Audio mark NAME at sample N": the sound
//                                  mixed from this frame on starts at sample N of
//                                  the device's output
//   wait-talking on|off [TIMEOUT]  until another player's avatar shows its talking
//                                  icon (on: that player's voice is heard here), or
//                                  none has for a whole second (off: not a gap
//                                  between two words)

#include <cstdio>

#include "app/ScriptRunner.h"
#include "combat/PlayerController.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"

namespace {

using Args = ScriptRunner::Args;

bool AnotherPlayerTalks() {
  for (PlayerController* avatar : engine::World::Current()->FindObjectsOfType<PlayerController>()) {
    engine::GameObject* icon = avatar->speakerImage.get();
    if (!avatar->IsMyPlayer() && icon && icon->activeSelf()) return true;
  }
  return false;
}

const bool registered = [] {
  ScriptRunner::RegisterCommand("audio-mark", [](ScriptRunner&, const Args& a) {
    if (a.size() != 1) return ScriptRunner::Fail("usage: audio-mark NAME");
    if (!engine::Audio::deviceOpen()) return ScriptRunner::Fail("audio-mark needs an open sound device");
    std::printf("Audio mark %s at sample %llu\n", a[0].c_str(),
                static_cast<unsigned long long>(engine::Audio::OutputPosition()));
    std::fflush(stdout);
    return ScriptRunner::Ok();
  });
  ScriptRunner::RegisterCommand("wait-talking", [](ScriptRunner& runner, const Args& a) {
    float timeout = 0;
    if (a.empty() || (a[0] != "on" && a[0] != "off") || !ScriptRunner::ParseTimeout(a, 1, timeout))
      return ScriptRunner::Fail("usage: wait-talking on|off [TIMEOUT]");
    if (a[0] == "on") return ScriptRunner::WaitWithin(runner, "another player talking", timeout, AnotherPlayerTalks);
    double heard = engine::World::Current()->unscaledTime();
    return ScriptRunner::WaitWithin(runner, "every other player quiet", timeout, [heard]() mutable {
      double now = engine::World::Current()->unscaledTime();
      if (AnotherPlayerTalks()) heard = now;
      return now - heard >= 1.0;
    });
  });
  return true;
}();

}  // namespace
