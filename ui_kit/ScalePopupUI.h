#pragma once
// A popup that scales a rectangle uniformly: a value v is the local scale
// (v, v, v). An animation continues from the scale it finds, per component.

#include "engine/Object.h"
#include "engine/ui/RectTransform.h"
#include "ui_kit/BasePopupUI.h"

namespace UIPopups {

class ScalePopupUI : public BasePopupUI {
 public:
  engine::Ref<engine::RectTransform> targetTransform;
  float scaleHided = 0;
  float scaleShowed = 1;

  // Sets the scale and settles the state; the object is not activated.
  void ShowInstant(bool show) override;

 protected:
  engine::Routine ShowAnimation(bool show) override;
};

}  // namespace UIPopups
