/*
 * Turns a target by pointer movement and eases it back when the pointer is up. OnPointerDown sets
 * isRotating, which holds Update off during a drag, and OnPointerUp clears it so that the return
 * starts on the next Update.
 */
#include "menus/SpringBackRotation.h"

#include <cmath>

#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/Transform.h"

ENGINE_COMPONENT(SpringBackRotation) {
  FIELD(rotationSpeed);
  FIELD(returnSpeed);
  FIELD(startYRotation);
  FIELD(dragObject);
}

namespace math = engine::math;

void SpringBackRotation::OnPointerDown(engine::PointerEventData& data) {
  isRotating = true;
  lastPointerX = data.position.x;
}

void SpringBackRotation::OnDrag(engine::PointerEventData& data) {
  engine::Transform* target = dragObject.get();
  if (target) {
    float degrees = (data.position.x - lastPointerX) * rotationSpeed;
    target->SetRotation(math::AngleAxis(degrees, math::Up()) * target->rotation());
  }
  // Updated even without a target, so one assigned during a drag does not jump by the distance
  // already covered.
  lastPointerX = data.position.x;
}

void SpringBackRotation::OnPointerUp(engine::PointerEventData&) { isRotating = false; }

float SpringBackRotation::ReturnStep(float y, float start, float t) {
  float d = start - y;
  // Wraps the difference into 0 to 360, so the test below can pick the shorter way. From yaw 350
  // to start 10, -340 becomes 20, and t = 0.5 gives 360, the same heading as 0.
  d = d - std::floor(d / 360.0f) * 360.0f;
  d = math::Clamp(d, 0.0f, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return y + d * math::Clamp01(t);
}

void SpringBackRotation::Update() {
  engine::Transform* target = dragObject.get();
  if (isRotating || !target) return;
  float y = math::EulerAngles(target->rotation()).y;
  if (y == startYRotation) return;
  float next = ReturnStep(y, startYRotation, returnSpeed * engine::Time::deltaTime());
  // Only the yaw survives a return step: pitch and roll are set to 0.
  target->SetRotation(math::Euler(0, next, 0));
}
