#pragma once
// A popup that fades a canvas group's alpha between opacityHided and
// opacityShowed; an animation continues from the alpha it finds.

#include "engine/Object.h"
#include "engine/ui/Canvas.h"
#include "ui_kit/BasePopupUI.h"

namespace UIPopups {

class FadePopupUI : public BasePopupUI {
 public:
  engine::Ref<engine::CanvasGroup> targetCanvasGroup;
  float opacityHided = 0;
  float opacityShowed = 1;

  // Activates the object, sets the alpha and settles the state. Without a
  // canvas group (or on a destroyed popup) it does nothing at all.
  void ShowInstant(bool show) override;

 protected:
  engine::Routine ShowAnimation(bool show) override;
};

}  // namespace UIPopups
