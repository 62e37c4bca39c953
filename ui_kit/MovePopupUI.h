#pragma once
// A popup that moves an anchored rectangle: a show runs from
// anchoredPositionBeforeShowed to anchoredPositionShowed, a hide from
// anchoredPositionShowed to anchoredPositionHided. Both start by placing the
// rectangle at anchoredPositionBeforeShowed, so an animation always starts from
// its fixed points, never from where the rectangle is.

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/RectTransform.h"
#include "ui_kit/BasePopupUI.h"

namespace UIPopups {

class MovePopupUI : public BasePopupUI {
 public:
  engine::Ref<engine::RectTransform> targetTransform;
  engine::Vector2 anchoredPositionHided{0, 0};
  engine::Vector2 anchoredPositionBeforeShowed{0, 0};
  engine::Vector2 anchoredPositionShowed{0, 0};

  // Places the rectangle and settles the state; the object is not activated.
  void ShowInstant(bool show) override;

 protected:
  engine::Routine ShowAnimation(bool show) override;
};

}  // namespace UIPopups
