/*
 * Grows or shrinks a popup by setting the local scale of its rectangle. ShowInstant applies the
 * end scale directly, ShowAnimation eases towards it from the current one, and both report through
 * ChangeStateTo. With no target they log an error and leave IsShowing as it was.
 */
#include "ui_kit/ScalePopupUI.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"

ENGINE_COMPONENT(UIPopups::ScalePopupUI) {
  BASE(UIPopups::BasePopupUI);
  FIELD(targetTransform);
  FIELD(scaleHided);
  FIELD(scaleShowed);
}

namespace UIPopups {

using EasingFunctions::Easing;

namespace {
void NoTarget(const std::string& popup) {
  engine::Log::Error(">>> Scale popup '" + popup + "' has no targetTransform");
}
engine::Vector3 Uniform(float v) { return {v, v, v}; }
}  // namespace

void ScalePopupUI::ShowInstant(bool show) {
  if (Gone()) return;
  if (!targetTransform) return NoTarget(name());
  targetTransform->SetLocalScale(Uniform(show ? scaleShowed : scaleHided));
  ChangeStateTo(show);
}

engine::Routine ScalePopupUI::ShowAnimation(bool show) {
  const Easing::Function ease = Easing::GetEaseFunction(easeType);
  if (!targetTransform) {
    NoTarget(name());
    co_return;
  }
  const engine::Vector3 from = targetTransform->localScale();
  const engine::Vector3 to = Uniform(show ? scaleShowed : scaleHided);
  float elapsed = 0;
  // With animationTime 0.15 and frames of 0.1 seconds, steps run at 0 and 0.1; 0.2 ends the loop.
  while (AnimationRunning(elapsed)) {
    if (engine::RectTransform* rect = targetTransform.get()) {
      float f = Easing::Calculate(elapsed / animationTime, ease);
      rect->SetLocalScale({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, from.z + (to.z - from.z) * f});
    }
    elapsed += FrameDuration();
    co_await engine::NextFrame();
  }
  // Set exactly, since the last step may fall short of the end, or an ease such as OutBack may
  // have passed it.
  if (engine::RectTransform* rect = targetTransform.get()) rect->SetLocalScale(to);
  ChangeStateTo(show);
}

}  // namespace UIPopups
