/*
 * Turns a pointer position or a key direction into one vector, input_, and moves the handle to
 * match. Follow and SetKeyDirection both go through Apply, which limits the axis, the dead zone
 * and the length. pointerId_ names the finger in charge: a later press takes over, and events of
 * other pointers are ignored until Reset.
 */
#include "engine/ui/Joystick.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_COMPONENT(engine::Joystick) {
  FIELD(background);
  FIELD(handle);
  FIELD(handleRange);
  FIELD(deadZone);
  FIELD(axisOptions);
}

RectTransform* Joystick::Background() const {
  if (RectTransform* b = background.get()) return b;
  return GetComponent<RectTransform>();
}

float Joystick::RadiusPixels() const {
  RectTransform* b = Background();
  if (!b) return 0;
  Rect r = b->ScreenRect();
  return std::min(r.width, r.height) * 0.5f;
}

Vector2 Joystick::CenterPixels() const {
  RectTransform* b = Background();
  return b ? b->ScreenRect().center() : Vector2(0, 0);
}

void Joystick::Follow(Vector2 screen) {
  RectTransform* b = Background();
  if (!b) return;
  Rect r = b->rect();
  // Measured in the background's own units, so its scale on screen cancels out: 150 units right of
  // centre with radius 100 gives 1.5, which Apply shortens to 1.
  Vector2 local = b->ScreenToLocal(screen) - r.center();
  float radius = std::min(r.width, r.height) * 0.5f;
  if (radius <= 0) return;
  Apply(local / radius);
}

void Joystick::Apply(Vector2 v) {
  // The locked axis is cleared before the length is taken, so movement along it cannot lift the
  // stick out of the dead zone.
  if (axisOptions == JoystickAxis::Horizontal) v.y = 0;
  if (axisOptions == JoystickAxis::Vertical) v.x = 0;
  float len = glm::length(v);
  if (len <= deadZone || len <= 0) v = {0, 0};
  else if (len > 1) v /= len;
  input_ = v;
  RectTransform* b = Background();
  Rect r = b ? b->rect() : Rect{};
  float radius = std::min(r.width, r.height) * 0.5f;
  if (RectTransform* h = handle.get()) h->anchoredPosition = input_ * radius * handleRange;
}

void Joystick::SetKeyDirection(Vector2 direction) {
  if (pointerId_ != kNoPointer) return;  // a finger on it wins
  bool held = direction.x != 0 || direction.y != 0;
  if (held) {
    // keyHeld_ makes a zero direction reset the stick only after keys had moved it.
    Apply(direction);
  } else if (keyHeld_) {
    Reset();
  }
  keyHeld_ = held;
}

void Joystick::Reset() {
  input_ = {0, 0};
  pointerId_ = kNoPointer;
  keyHeld_ = false;
  if (RectTransform* h = handle.get()) h->anchoredPosition = {0, 0};
}

void Joystick::OnPointerDown(PointerEventData& data) {
  pointerId_ = data.pointerId;
  Follow(data.position);
}

void Joystick::OnDrag(PointerEventData& data) {
  if (data.pointerId != pointerId_) return;
  Follow(data.position);
}

void Joystick::OnPointerUp(PointerEventData& data) {
  if (data.pointerId != pointerId_) return;
  Reset();
}

void Joystick::OnDisable() { Reset(); }

}  // namespace engine
