// The script command that ties a moment of a script to the sound a player
// hears, so a test can cut a recording of the sound device (SDL's disk driver
// writes every sample it plays to a file) at the script's steps:
//   audio-mark NAME   prints "Audio mark NAME at sample N": the sound mixed from
//                     this frame on starts at sample N of the device's output

#include <cstdio>

#include "app/ScriptRunner.h"
#include "engine/audio/Audio.h"

namespace {

const bool registered = [] {
  ScriptRunner::RegisterCommand("audio-mark", [](ScriptRunner&, const ScriptRunner::Args& a) {
    if (a.size() != 1) return ScriptRunner::Fail("usage: audio-mark NAME");
    if (!engine::Audio::deviceOpen()) return ScriptRunner::Fail("audio-mark needs an open sound device");
    std::printf("Audio mark %s at sample %llu\n", a[0].c_str(),
                static_cast<unsigned long long>(engine::Audio::OutputPosition()));
    std::fflush(stdout);
    return ScriptRunner::Ok();
  });
  return true;
}();

}  // namespace
