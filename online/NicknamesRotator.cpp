/*
 * Turns each listed name tag toward the target once Init has run, and drops tags that have gone
 * null; tags may be added before or after Init.
 */
#include "online/NicknamesRotator.h"

#include "combat/PlayerController.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"

ENGINE_COMPONENT(NicknamesRotator) {
  FIELD(nameCanvases);
  METHOD(Init);
}

void NicknamesRotator::Init() {
  PlayerController* local = PlayerController::Local.get();
  target = local ? local->cameraTransform.get() : nullptr;
  Initialized = true;
}

void NicknamesRotator::AddNameCanvas(PlayerController& player) { nameCanvases.emplace_back(player.NameCanvas()); }

void NicknamesRotator::AddTransform(engine::Transform* t) { nameCanvases.emplace_back(t); }

void NicknamesRotator::RemoveNullCanvases() {
  for (size_t i = nameCanvases.size(); i-- > 0;) {
    if (!nameCanvases[i]) nameCanvases.erase(nameCanvases.begin() + static_cast<long>(i));
  }
}

void NicknamesRotator::Update() {
  if (!Initialized) return;
  engine::Transform* to = target.get();
  bool anyGone = false;
  for (const auto& entry : nameCanvases) {
    engine::Transform* canvas = entry.get();
    if (!canvas) {
      // Removed after the loop, since erasing here would invalidate it; with no target, pruning
      // still goes on.
      anyGone = true;
      continue;
    }
    if (!to) continue;
    engine::Vector3 forward = to->position() - canvas->position();
    // A tag at the target's own position gives no direction to look along, so it keeps its
    // rotation.
    if (engine::math::Magnitude(forward) <= 1e-5f) continue;
    canvas->SetRotation(engine::math::LookRotation(forward, engine::Vector3(0, 1, 0)));
  }
  if (anyGone) RemoveNullCanvases();
}
