/*
 * Fades a popup by writing the alpha of its canvas group. ShowInstant writes the end value
 * directly; ShowAnimation steps towards it once per frame. Both finish in ChangeStateTo, which
 * raises the event.
 */
#include "ui_kit/FadePopupUI.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"

ENGINE_COMPONENT(UIPopups::FadePopupUI) {
  BASE(UIPopups::BasePopupUI);
  FIELD(targetCanvasGroup);
  FIELD(opacityHided);
  FIELD(opacityShowed);
}

namespace UIPopups {

using EasingFunctions::Easing;

void FadePopupUI::ShowInstant(bool show) {
  if (Gone() || !targetCanvasGroup) return;
  gameObject()->SetActive(true);
  targetCanvasGroup->alpha = show ? opacityShowed : opacityHided;
  ChangeStateTo(show);
}

engine::Routine FadePopupUI::ShowAnimation(bool show) {
  const Easing::Function ease = Easing::GetEaseFunction(easeType);
  if (!targetCanvasGroup) {
    engine::Log::Error(">>> Fade popup '" + name() + "' has no targetCanvasGroup; it cannot animate");
    co_return;
  }
  // Picked up from the current alpha: going from 0.4 to 1 with a linear ease, half of
  // animationTime gives 0.7.
  const float from = targetCanvasGroup->alpha;
  const float to = show ? opacityShowed : opacityHided;
  float elapsed = 0;
  while (AnimationRunning(elapsed)) {
    // Fetched again at each step because the group may be destroyed while the routine waits for a
    // frame.
    if (engine::CanvasGroup* group = targetCanvasGroup.get())
      group->alpha = from + (to - from) * Easing::Calculate(elapsed / animationTime, ease);
    elapsed += FrameDuration();
    co_await engine::NextFrame();
  }
  if (engine::CanvasGroup* group = targetCanvasGroup.get()) group->alpha = to;
  ChangeStateTo(show);
}

}  // namespace UIPopups
