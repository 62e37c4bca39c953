/*
 * Slides a popup's rectangle between configured anchored positions. ShowInstant places it at the
 * end position, ShowAnimation interpolates x and y frame by frame, and both then settle the state
 * through ChangeStateTo. Without a target they log an error and leave IsShowing and the events
 * alone.
 */
#include "ui_kit/MovePopupUI.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"

ENGINE_COMPONENT(UIPopups::MovePopupUI) {
  BASE(UIPopups::BasePopupUI);
  FIELD(targetTransform);
  FIELD(anchoredPositionHided);
  FIELD(anchoredPositionBeforeShowed);
  FIELD(anchoredPositionShowed);
}

namespace UIPopups {

using EasingFunctions::Easing;

namespace {
void NoTarget(const std::string& popup) {
  engine::Log::Error(">>> Move popup '" + popup + "' has no targetTransform");
}
}  // namespace

void MovePopupUI::ShowInstant(bool show) {
  if (Gone()) return;
  if (!targetTransform) return NoTarget(name());
  targetTransform->anchoredPosition = show ? anchoredPositionShowed : anchoredPositionHided;
  ChangeStateTo(show);
}

engine::Routine MovePopupUI::ShowAnimation(bool show) {
  const Easing::Function ease = Easing::GetEaseFunction(easeType);
  if (!targetTransform) {
    NoTarget(name());
    co_return;
  }
  const engine::Vector2 from = show ? anchoredPositionBeforeShowed : anchoredPositionShowed;
  const engine::Vector2 to = show ? anchoredPositionShowed : anchoredPositionHided;
  targetTransform->anchoredPosition = anchoredPositionBeforeShowed;
  float elapsed = 0;
  while (AnimationRunning(elapsed)) {
    // The rectangle may be destroyed between frames; the timing then runs on without it and the
    // state still settles.
    if (engine::RectTransform* rect = targetTransform.get()) {
      float f = Easing::Calculate(elapsed / animationTime, ease);
      // For a show from y = -100 to 0, f = 0.25 gives -100 + 100 * 0.25 = -75.
      rect->anchoredPosition = {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
    }
    elapsed += FrameDuration();
    co_await engine::NextFrame();
  }
  if (engine::RectTransform* rect = targetTransform.get()) rect->anchoredPosition = to;
  ChangeStateTo(show);
}

}  // namespace UIPopups
