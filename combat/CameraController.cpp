/*
 * Turns look input into a smoothed camera rig. Init and Start settle the input source and
 * sensitivity and detach the rig; LateUpdate then adds the input to targetRotation and eases
 * position and rotation towards their goals.
 */
#include "combat/CameraController.h"

#include <algorithm>

#include "core/Services.h"
#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/Transform.h"

ENGINE_COMPONENT(CameraController) {
  FIELD(target);
  FIELD(Camera);
  FIELD(sens);
  FIELD(offset);
  FIELD(followDumping);
  FIELD(rotationDumping);
  FIELD(currentZoom);
  FIELD(targetRotation);
  FIELD(sensivityMulti);
}

void CameraController::Init(std::shared_ptr<BaseInput> input, float sensMulti) {
  baseInput = std::move(input);
  sensivityMulti = sensMulti;
  transform()->SetParent(nullptr, true);
}

void CameraController::Init(BaseInput* input, float sensMulti) {
  // A source that is also the registered one shares the registry's ownership; null clears the
  // input even if one is registered.
  std::shared_ptr<BaseInput> shared = Services::GetShared<BaseInput>();
  if (input && shared.get() != input) {
    // Not the registered source: the caller keeps it alive.
    shared = std::shared_ptr<BaseInput>(input, [](BaseInput*) {});
  } else if (!input) {
    shared = nullptr;
  }
  Init(std::move(shared), sensMulti);
}

void CameraController::Start() {
  // The source registered now (a game scene's touch source) wins over the one given at wake.
  if (auto registered = Services::GetShared<BaseInput>()) baseInput = registered;
  Init(baseInput, sensivityMulti);
}

void CameraController::LateUpdate() {
  engine::Transform* t = target.get();
  if (!t) return;
  float dt = engine::Time::deltaTime();

  engine::Vector2 look = baseInput ? baseInput->LookVector() : engine::Vector2(0, 0);
  // With sens 50 and multiplier 1, a look of (0.12, 0.16) gives (6, 8), length 10, which the cap
  // scales to (3, 4).
  engine::Vector3 v{look.x * sens * sensivityMulti, look.y * sens * sensivityMulti, 0};
  if (engine::math::SqrMagnitude(v) > kMaxTurnPerFrame * kMaxTurnPerFrame)
    v = engine::math::Normalized(v) * kMaxTurnPerFrame;
  targetRotation += v;  // the pitch is not clamped

  engine::Transform* rig = transform();
  // The share of the remaining gap closed this frame: 0.02 s at 5 closes a tenth. The clamp stops
  // a long frame from overshooting, and 0 leaves the rig in place.
  float follow = std::clamp(dt * followDumping, 0.f, 1.f);
  rig->SetPosition(engine::math::Lerp(rig->position(), t->position() + offset, follow));

  if (engine::Transform* cam = Camera.get()) cam->localPosition = {0, 0, currentZoom};

  float turn = std::clamp(dt * rotationDumping, 0.f, 1.f);
  rig->SetRotation(engine::math::Slerp(rig->rotation(), engine::math::Euler(targetRotation), turn));
}
