// The script commands that need no input layer: waiting, scenes, the profile,
// the background and the time scale.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/ScriptRunner.h"
#include "core/Player.h"
#include "core/SaveFormat.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace {

using Args = ScriptRunner::Args;
using engine::World;

// Total seconds added by the background commands so far. The clock source reads it on every call,
// so "background 60" followed by "background 30" leaves the clock 90 seconds ahead.
std::chrono::seconds& ClockShift() {
  static std::chrono::seconds shift{0};
  return shift;
}

// The commands are registered as a side effect of initialising this constant; its value carries no
// information.
const bool registered = [] {
  ScriptRunner::RegisterCommand("wait", [](ScriptRunner&, const Args& a) {
    float seconds = 0;
    if (a.size() != 1 || !ScriptRunner::ParseFloat(a[0], seconds)) return ScriptRunner::Fail("usage: wait SECONDS");
    double until = World::Current()->time() + seconds;
    // The small tolerance absorbs rounding in the summed frame times. With a target of 3.0, a time
    // of 2.9999999995 counts as reached instead of costing another frame.
    return ScriptRunner::WaitFor([until] { return World::Current()->time() + 1e-9 >= until; });
  });
  ScriptRunner::RegisterCommand("wait-frames", [](ScriptRunner&, const Args& a) {
    int frames = 0;
    if (a.size() != 1 || !ScriptRunner::ParseInt(a[0], frames)) return ScriptRunner::Fail("usage: wait-frames N");
    // Issued at frame 100, "wait-frames 5" is done once the count reaches 105; a count of 0 or
    // less is met at once.
    long until = World::Current()->frameCount() + frames;
    return ScriptRunner::WaitFor([until] { return World::Current()->frameCount() >= until; });
  });
  ScriptRunner::RegisterCommand("wait-scene", [](ScriptRunner& runner, const Args& a) {
    float timeout = 30;
    if (a.empty() || (a.size() == 2 && !ScriptRunner::ParseFloat(a[1], timeout)))
      return ScriptRunner::Fail("usage: wait-scene NAME [TIMEOUT]");
    std::string name = a[0];
    return ScriptRunner::WaitWithin(
        runner, timeout, [name] { return World::Current()->activeScene().name == name; },
        [name] {
          return "scene '" + name + "' did not become active in time (the active scene is '" +
                 World::Current()->activeScene().name + "')";
        });
  });
  ScriptRunner::RegisterCommand("wait-file", [](ScriptRunner& runner, const Args& a) {
    float timeout = 0;
    if (a.empty() || !ScriptRunner::ParseTimeout(a, 1, timeout)) return ScriptRunner::Fail("usage: wait-file PATH [TIMEOUT]");
    std::string path = a[0];
    return ScriptRunner::WaitWithin(runner, "the file '" + path + "'", timeout, [path] {
      std::error_code ec;
      // This overload reports an error as false instead of throwing, so a path that cannot be
      // examined counts as not there yet.
      return std::filesystem::exists(path, ec);
    });
  });
  ScriptRunner::RegisterCommand("expect-scene", [](ScriptRunner&, const Args& a) {
    if (a.size() != 1) return ScriptRunner::Fail("usage: expect-scene NAME");
    const std::string& active = World::Current()->activeScene().name;
    return active == a[0] ? ScriptRunner::Ok() : ScriptRunner::Fail("the active scene is '" + active + "'");
  });
  ScriptRunner::RegisterCommand("dump-profile", [](ScriptRunner&, const Args&) {
    if (!Player::instance) return ScriptRunner::Fail("no profile");
    std::string json = save_format::ToJson(Player::instance->data);
    std::printf("%s\n", json.c_str());
    // Flushed at once, so a process reading the output through a pipe gets the profile without
    // waiting for the buffer to fill.
    std::fflush(stdout);
    return ScriptRunner::Ok();
  });
  ScriptRunner::RegisterCommand("background", [](ScriptRunner&, const Args& a) {
    int seconds = 0;
    // Negative values are refused, so the shift never shrinks.
    if (a.size() != 1 || !ScriptRunner::ParseInt(a[0], seconds) || seconds < 0)
      return ScriptRunner::Fail("usage: background SECONDS");
    // The pause comes before the shift and the resume after it, so the clock readings on either
    // side differ by the requested time. "background 600" imitates ten minutes away without
    // waiting for them.
    World::Current()->SetApplicationPaused(true);
    ClockShift() += std::chrono::seconds(seconds);
    engine::Clock::SetSource([] { return std::chrono::system_clock::now() + ClockShift(); });
    World::Current()->SetApplicationPaused(false);
    return ScriptRunner::Ok();
  });
  ScriptRunner::RegisterCommand("timescale", [](ScriptRunner&, const Args& a) {
    float scale = 1;
    if (a.size() != 1 || !ScriptRunner::ParseFloat(a[0], scale)) return ScriptRunner::Fail("usage: timescale X");
    World::Current()->SetTimeScale(scale);
    return ScriptRunner::Ok();
  });
  ScriptRunner::RegisterCommand("echo", [](ScriptRunner&, const Args& a) {
    std::string text;
    // The separator is skipped while text is empty, so the words a and b give "a b" with no
    // leading space.
    for (auto& w : a) text += (text.empty() ? "" : " ") + w;
    engine::Log::Info(text);
    return ScriptRunner::Ok();
  });
  ScriptRunner::RegisterCommand("quit", [](ScriptRunner& r, const Args&) {
    r.RequestQuit();
    return ScriptRunner::Ok();
  });
  return true;
}();

}  // namespace
