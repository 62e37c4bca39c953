/*
 * Animates with a coroutine that OnEnable starts and that launches its own successor after each
 * pass.
 */
#include "ui_kit/TransfusionView.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "engine/Time.h"

ENGINE_COMPONENT(TransfusionView) {
  FIELD(transfusionObject);
  FIELD(minMaxAnchoredX);
  FIELD(movingDuration);
  FIELD(initDelay);
  FIELD(secondsDelay);
}

void TransfusionView::OnEnable() {
  if (transfusionObject) transfusionObject->anchoredPosition = {minMaxAnchoredX.x, 0};
  StartCoroutine(Sweep(initDelay));
}

engine::Routine TransfusionView::Sweep(float delay) {
  co_await engine::WaitForSeconds(delay);
  const float x0 = minMaxAnchoredX.x, x1 = minMaxAnchoredX.y;
  float elapsed = 0;
  // A zero duration skips the loop, so the division below never sees it.
  while (elapsed < movingDuration) {
    // The last step may overshoot, say 1.02 of 1; the clamp makes that 1, landing on x1.
    elapsed += engine::Time::deltaTime();
    if (transfusionObject)
      transfusionObject->anchoredPosition = {x0 + (x1 - x0) * std::clamp(elapsed / movingDuration, 0.f, 1.f), 0};
    co_await engine::NextFrame();
  }
  StartCoroutine(Sweep(secondsDelay));
}
