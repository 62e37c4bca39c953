#pragma once
// Turns the shown showcase model with a horizontal drag over an interface
// area, and springs it back to its start yaw once released: every frame the
// model covers returnSpeed x frame time of the remaining angle, the short way
// round.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/EventData.h"

namespace engine {
class Transform;
}

class SpringBackRotation : public engine::Component,
                           public engine::IPointerDownHandler,
                           public engine::IDragHandler,
                           public engine::IPointerUpHandler,
                           public engine::IInitializePotentialDragHandler {
 public:
  float rotationSpeed = 0.1f;  // degrees per screen pixel of drag
  float returnSpeed = 5;       // fraction of the remaining angle per second
  float startYRotation = 0;    // the yaw to return to, degrees
  bool isRotating = false;
  float lastPointerX = 0;
  engine::Ref<engine::Transform> dragObject;

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  // The drag starts with the first movement.
  void OnInitializePotentialDrag(engine::PointerEventData& data) override { data.useDragThreshold = false; }
  void Update() override;

  // The yaw after one return step from yaw y towards start, with t the
  // fraction of the remaining angle (clamped to 0..1).
  static float ReturnStep(float y, float start, float t);
};
