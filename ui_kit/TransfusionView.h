#pragma once
// An endless one-way sweep of a highlight: after a delay it moves from
// (minMaxAnchoredX.x, 0) to (minMaxAnchoredX.y, 0) over movingDuration, rests
// at the end for secondsDelay and starts again from the start x.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/ui/RectTransform.h"

class TransfusionView : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> transfusionObject;
  engine::Vector2 minMaxAnchoredX{0, 0};  // x the start x, y the end x
  float movingDuration = 1;
  float initDelay = 1;
  float secondsDelay = 1;

  void OnEnable() override;

 private:
  engine::Routine Sweep(float delay);
};
