#pragma once
// The on-screen joystick: a round background and a handle. A press on the
// background and every movement of that pointer set the direction from the
// background's centre, one unit at its edge: Direction() is in -1..1 on each
// axis, its length at most 1, zero inside the dead zone. Releasing the pointer
// (or hiding the joystick) returns it to zero. Direction keys can hold it too.

#include "engine/Component.h"
#include "engine/ui/EventData.h"

namespace engine {

class RectTransform;

enum class JoystickAxis { Both = 0, Horizontal = 1, Vertical = 2 };

class Joystick : public Component,
                 public IPointerDownHandler,
                 public IDragHandler,
                 public IPointerUpHandler,
                 public IInitializePotentialDragHandler {
 public:
  Ref<RectTransform> background;  // its own rectangle when empty
  Ref<RectTransform> handle;
  float handleRange = 1;  // how far the handle travels, in background radii
  float deadZone = 0;     // lengths up to this read as zero
  JoystickAxis axisOptions = JoystickAxis::Both;

  void OnDisable() override;

  Vector2 Direction() const { return input_; }
  float Horizontal() const { return input_.x; }
  float Vertical() const { return input_.y; }
  bool isHeld() const { return pointerId_ != kNoPointer; }
  // The background's radius in screen pixels (half its smaller side).
  float RadiusPixels() const;
  Vector2 CenterPixels() const;

  // Direction keys held on a desktop (each component in -1..1): the joystick
  // and its handle take them while no pointer holds it. Zero releases it.
  void SetKeyDirection(Vector2 direction);

  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnInitializePotentialDrag(PointerEventData& data) override { data.useDragThreshold = false; }

 private:
  static constexpr int kNoPointer = -1000;
  RectTransform* Background() const;
  void Follow(Vector2 screen);
  void Apply(Vector2 direction);
  void Reset();
  Vector2 input_{0, 0};
  int pointerId_ = kNoPointer;
  bool keyHeld_ = false;
};

}  // namespace engine
