#pragma once
// Plays a person's fingers and keys for tests and the headless script runner.
// Every action feeds the input layer, so it takes effect in the next frame and
// goes through the same hit-testing and dispatch as a real touch: a tap on a
// widget covered by another one lands on the cover.
//
//   tap PATH            Tap(path): down and up at the widget's centre in one frame
//   press PATH          Press(path): down at the centre, held
//   release PATH        Release(path): up where that press is
//   drag PATH DX DY N   Drag(path, {dx, dy}, n): down at the centre, n frames of
//                       movement by (dx, dy)/n pixels, then up; Busy() until done
//   joystick X Y        HoldJoystick({x, y}): hold the joystick at that direction
//   joystick release    ReleaseJoystick()
//   key NAME            TapKey(key): down for one frame, up in the next
//
// Paths are object paths from the scene root ("MobileInputCanvas/AttackButton").
// Functions that take a path return false (and log an error) when the object
// does not exist, is inactive or has no rectangle.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/World.h"
#include "engine/input/Input.h"

namespace engine {

class Joystick;
class RectTransform;

class InputSimulator : public EngineSystem {
 public:
  static InputSimulator& Get();  // of World::Current()

  int Order() const override { return -2000; }  // feeds before the input layer latches
  void BeginFrame() override;

  // The widget's centre in screen pixels.
  static bool WidgetCenter(std::string_view path, Vector2& out);
  static RectTransform* FindWidget(std::string_view path);

  bool Tap(std::string_view path);
  bool Press(std::string_view path);
  bool Release(std::string_view path);
  bool Drag(std::string_view path, Vector2 deltaPixels, int frames);
  // Points on the screen instead of widgets.
  void TapAt(Vector2 screen);
  int PressAt(Vector2 screen);  // gives the pointer id
  void MoveTo(int pointerId, Vector2 screen);
  void ReleasePointer(int pointerId);
  void DragAt(Vector2 from, Vector2 deltaPixels, int frames);

  // The first active joystick, or the one at the path.
  bool HoldJoystick(Vector2 direction, std::string_view path = {});
  void ReleaseJoystick();

  void PressKey(KeyCode key) { Input::FeedKey(key, true); }
  void ReleaseKey(KeyCode key) { Input::FeedKey(key, false); }
  void TapKey(KeyCode key);
  bool TapKey(std::string_view name);
  void TypeText(std::string_view utf8) { Input::FeedText(utf8); }

  // A scheduled action (drag movement, key release) has not been fed yet.
  bool Busy() const { return !scheduled_.empty(); }

 private:
  struct Scheduled {
    int frames;  // BeginFrame calls to wait before it runs
    std::function<void()> run;
  };
  void Schedule(int frames, std::function<void()> run) { scheduled_.push_back({frames, std::move(run)}); }
  int NewPointer() { return nextPointer_++; }

  std::vector<Scheduled> scheduled_;
  struct Held {
    std::string path;
    int pointerId;
    Vector2 position;
  };
  std::vector<Held> held_;
  std::map<int, Vector2> fed_;  // the last position fed for each pointer still down
  int joystickPointer_ = -1;
  Vector2 joystickCenter_{0, 0};
  int nextPointer_ = 20;  // clear of real fingers
};

}  // namespace engine
