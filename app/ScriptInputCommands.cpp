// The script commands that play a person's fingers and keys through the input
// simulator. Each one waits until the frame that sees it has run.
//   tap PATH              press PATH             release PATH
//   drag PATH DX DY N     (pixels, y up, over N frames)
//   joystick X Y          joystick release
//   key NAME              type TEXT...
//   wait-tappable PATH [TIMEOUT]   until a touch at PATH's centre reaches it
//                                  (nothing covers it, it has come into place)

#include "app/ScriptRunner.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/ui/InputSimulator.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace {

using Args = ScriptRunner::Args;
using engine::InputSimulator;
using engine::World;

// Scripts tick before the world steps, so with the count at 10 a wait of 1 lets one step run and
// resumes at 11.
ScriptRunner::Result AfterFrames(int frames) {
  long until = World::Current()->frameCount() + frames;
  return ScriptRunner::WaitFor([until] { return World::Current()->frameCount() >= until; });
}

// Shared by tap, press and release, which differ only in the simulator method passed as act. A
// false result from that method fails the line, so a wrong path shows up in the log.
ScriptRunner::Result OnWidget(const Args& a, const char* usage, bool (InputSimulator::*act)(std::string_view)) {
  if (a.size() != 1) return ScriptRunner::Fail(usage);
  if (!(InputSimulator::Get().*act)(a[0])) return ScriptRunner::Fail("no widget to touch at '" + a[0] + "'");
  return AfterFrames(1);
}

// A touch at the widget's centre would land on it or on one of its children.
bool TouchReaches(const std::string& path) {
  engine::GameObject* o = World::Current()->Find(path);
  auto* r = o ? o->GetComponent<engine::RectTransform>() : nullptr;
  if (!r) return false;
  engine::GameObject* hit = engine::UISystem::Get().Raycast(r->ScreenCenter());
  return hit && (hit == o || hit->transform()->IsChildOf(r->transform()));
}

const bool registered = [] {
  ScriptRunner::RegisterCommand("wait-tappable", [](ScriptRunner& runner, const Args& a) {
    float timeout = 0;
    if (a.empty() || !ScriptRunner::ParseTimeout(a, 1, timeout))
      return ScriptRunner::Fail("usage: wait-tappable PATH [TIMEOUT]");
    std::string path = a[0];
    return ScriptRunner::WaitWithin(runner, "'" + path + "' coming into reach", timeout,
                                    [path] { return TouchReaches(path); });
  });
  ScriptRunner::RegisterCommand("tap", [](ScriptRunner&, const Args& a) {
    return OnWidget(a, "usage: tap PATH", &InputSimulator::Tap);
  });
  ScriptRunner::RegisterCommand("press", [](ScriptRunner&, const Args& a) {
    return OnWidget(a, "usage: press PATH", &InputSimulator::Press);
  });
  ScriptRunner::RegisterCommand("release", [](ScriptRunner&, const Args& a) {
    return OnWidget(a, "usage: release PATH", &InputSimulator::Release);
  });
  ScriptRunner::RegisterCommand("drag", [](ScriptRunner&, const Args& a) {
    float dx = 0, dy = 0;
    int frames = 0;
    if (a.size() != 4 || !ScriptRunner::ParseFloat(a[1], dx) || !ScriptRunner::ParseFloat(a[2], dy) ||
        !ScriptRunner::ParseInt(a[3], frames) || frames < 1)
      return ScriptRunner::Fail("usage: drag PATH DX DY FRAMES");
    if (!InputSimulator::Get().Drag(a[0], {dx, dy}, frames))
      return ScriptRunner::Fail("no widget to drag at '" + a[0] + "'");
    return ScriptRunner::WaitFor([] { return !InputSimulator::Get().Busy(); });
  });
  ScriptRunner::RegisterCommand("joystick", [](ScriptRunner&, const Args& a) {
    if (a.size() == 1 && a[0] == "release") {
      InputSimulator::Get().ReleaseJoystick();
      return AfterFrames(1);
    }
    float x = 0, y = 0;
    if (a.size() != 2 || !ScriptRunner::ParseFloat(a[0], x) || !ScriptRunner::ParseFloat(a[1], y))
      return ScriptRunner::Fail("usage: joystick X Y | joystick release");
    if (!InputSimulator::Get().HoldJoystick({x, y})) return ScriptRunner::Fail("no joystick on the screen");
    return AfterFrames(1);
  });
  ScriptRunner::RegisterCommand("key", [](ScriptRunner&, const Args& a) {
    if (a.size() != 1) return ScriptRunner::Fail("usage: key NAME");
    if (!InputSimulator::Get().TapKey(a[0])) return ScriptRunner::Fail("unknown key '" + a[0] + "'");
    return AfterFrames(2);
  });
  ScriptRunner::RegisterCommand("type", [](ScriptRunner&, const Args& a) {
    if (a.empty()) return ScriptRunner::Fail("usage: type TEXT");
    std::string text;
    for (auto& w : a) text += (text.empty() ? "" : " ") + w;
    InputSimulator::Get().TypeText(text);
    return AfterFrames(1);
  });
  return true;
}();

}  // namespace
