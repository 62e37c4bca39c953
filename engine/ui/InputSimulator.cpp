/*
 * Turns scripted taps, presses, drags, joystick holds and key strokes into calls on Input. The
 * path versions find the widget and its centre, then share the code of the point versions.
 * Whatever has to happen in a later frame waits in scheduled_, which BeginFrame counts down and
 * runs. fed_ keeps the last place of a pointer that is down and held_ ties paths to pointer ids,
 * so a later call can lift the right pointer at the right spot.
 */
#include "engine/ui/InputSimulator.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

InputSimulator& InputSimulator::Get() { return World::Current()->System<InputSimulator>(); }

void InputSimulator::BeginFrame() {
  // Actions scheduled during this pass run on a later frame.
  std::vector<Scheduled> due;
  for (auto it = scheduled_.begin(); it != scheduled_.end();) {
    // Counts down before testing, so Schedule(1) runs in the next BeginFrame and Schedule(2) in
    // the one after. Due actions leave the list before they run, because one that calls Schedule
    // would otherwise grow the vector under this loop.
    if (--it->frames <= 0) {
      due.push_back(std::move(*it));
      it = scheduled_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& s : due) s.run();
}

RectTransform* InputSimulator::FindWidget(std::string_view path) {
  GameObject* o = World::Current()->Find(path);
  if (!o) {
    Log::Error("Input: no active object '" + std::string(path) + "'");
    return nullptr;
  }
  auto* r = o->GetComponent<RectTransform>();
  if (!r) Log::Error("Input: '" + std::string(path) + "' is not a widget (no RectTransform)");
  return r;
}

bool InputSimulator::WidgetCenter(std::string_view path, Vector2& out) {
  RectTransform* r = FindWidget(path);
  if (!r) return false;
  out = r->ScreenCenter();
  // Tell the script when something else takes the touch (a cover, a blocking group).
  GameObject* hit = UISystem::Get().Raycast(out);
  // A hit on a descendant, such as a label inside a button, counts as the widget itself. A foreign
  // hit only warns: the result stays true and the touch is still fed.
  if (!hit || (hit != r->gameObject() && !hit->transform()->IsChildOf(r->transform()))) {
    Log::Warning("Input: the touch at '" + std::string(path) + "' lands on " +
                 (hit ? "'" + hit->name + "'" : std::string("nothing")));
  }
  return true;
}

void InputSimulator::TapAt(Vector2 screen) {
  int id = NewPointer();
  Input::FeedPointerDown(id, screen);
  Input::FeedPointerUp(id, screen);
}

int InputSimulator::PressAt(Vector2 screen) {
  int id = NewPointer();
  Input::FeedPointerDown(id, screen);
  fed_[id] = screen;
  return id;
}

void InputSimulator::MoveTo(int pointerId, Vector2 screen) {
  Input::FeedPointerMove(pointerId, screen);
  fed_[pointerId] = screen;
}

void InputSimulator::ReleasePointer(int pointerId) {
  auto it = fed_.find(pointerId);
  // A pointer with no recorded position goes up at (0, 0).
  Vector2 at = it != fed_.end() ? it->second : Vector2(0, 0);
  if (it != fed_.end()) fed_.erase(it);
  std::erase_if(held_, [&](const Held& h) { return h.pointerId == pointerId; });
  Input::FeedPointerUp(pointerId, at);
}

bool InputSimulator::Tap(std::string_view path) {
  Vector2 c;
  if (!WidgetCenter(path, c)) return false;
  TapAt(c);
  return true;
}

bool InputSimulator::Press(std::string_view path) {
  Vector2 c;
  if (!WidgetCenter(path, c)) return false;
  held_.push_back({std::string(path), PressAt(c), c});
  return true;
}

bool InputSimulator::Release(std::string_view path) {
  for (auto& h : held_) {
    if (h.path == path) {
      // ReleasePointer erases from held_, so the loop must not continue after it. With two presses
      // on one path, the older goes up first.
      ReleasePointer(h.pointerId);
      return true;
    }
  }
  Log::Error("Input: release of '" + std::string(path) + "', which is not pressed");
  return false;
}

void InputSimulator::DragAt(Vector2 from, Vector2 deltaPixels, int frames) {
  if (frames < 1) frames = 1;
  int id = PressAt(from);
  Vector2 step = deltaPixels / static_cast<float>(frames);
  // With deltaPixels (30, 0) and 3 frames the moves to +10, +20 and +30 get counts 2, 3 and 4, and
  // the release gets 5. Starting at 2 leaves the first BeginFrame to the press alone.
  for (int i = 1; i <= frames; ++i) {
    Vector2 at = from + step * static_cast<float>(i);
    Schedule(i + 1, [this, id, at] { MoveTo(id, at); });
  }
  Schedule(frames + 2, [this, id] { ReleasePointer(id); });
}

bool InputSimulator::Drag(std::string_view path, Vector2 deltaPixels, int frames) {
  Vector2 c;
  if (!WidgetCenter(path, c)) return false;
  DragAt(c, deltaPixels, frames);
  return true;
}

bool InputSimulator::HoldJoystick(Vector2 direction, std::string_view path) {
  Joystick* stick = nullptr;
  if (!path.empty()) {
    GameObject* o = World::Current()->Find(path);
    stick = o ? o->GetComponent<Joystick>() : nullptr;
  } else {
    stick = World::Current()->FindObjectOfType<Joystick>();
  }
  if (!stick) {
    Log::Error("Input: no active joystick" + (path.empty() ? std::string() : " at '" + std::string(path) + "'"));
    return false;
  }
  float len = glm::length(direction);
  if (len > 1) direction /= len;
  // Only the first call presses; later ones move the same pointer until ReleaseJoystick.
  if (joystickPointer_ < 0) {
    joystickCenter_ = stick->CenterPixels();
    joystickPointer_ = PressAt(joystickCenter_);
  }
  MoveTo(joystickPointer_, joystickCenter_ + direction * stick->RadiusPixels());
  return true;
}

void InputSimulator::ReleaseJoystick() {
  if (joystickPointer_ < 0) return;
  ReleasePointer(joystickPointer_);
  joystickPointer_ = -1;
}

void InputSimulator::TapKey(KeyCode key) {
  Input::FeedKey(key, true);
  Schedule(2, [key] { Input::FeedKey(key, false); });
}

bool InputSimulator::TapKey(std::string_view name) {
  KeyCode key = KeyCodeFromName(name);
  if (key == KeyCode::None) {
    Log::Error("Input: unknown key '" + std::string(name) + "'");
    return false;
  }
  TapKey(key);
  return true;
}

}  // namespace engine
