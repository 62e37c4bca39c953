// "load-scene NAME": goes straight to a scene of the build list (a level, for a
// look at it or a screenshot), the way the offline flows load their levels.

#include "app/ScriptRunner.h"
#include "engine/World.h"

namespace {

const bool kLoadScene = ScriptRunner::RegisterCommand(
    "load-scene", [](ScriptRunner&, const ScriptRunner::Args& a) -> ScriptRunner::Result {
      if (a.size() != 1) return ScriptRunner::Fail("usage: load-scene NAME");
      auto op = engine::World::Current()->LoadSceneAsync(a[0]);
      if (!op) return ScriptRunner::Fail("no scene '" + a[0] + "' in the build list");
      // Done once the scene is active (at the end of the frame that loads it).
      return ScriptRunner::WaitFor([op] { return op->isDone || op->failed; });
    });

}  // namespace
