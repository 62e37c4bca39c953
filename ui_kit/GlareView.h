#pragma once
// An endless blink of a glare overlay: after a delay its alpha rises from
// minMaxAlpha.x to minMaxAlpha.y over half of animationDuration, falls back
// over the other half, rests secondsDelay and starts again. StopBlink leaves it
// at the lowest alpha.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/ui/Canvas.h"

class GlareView : public engine::Component {
 public:
  engine::Ref<engine::CanvasGroup> glareObject;
  engine::Vector2 minMaxAlpha{0, 1};  // x the lowest alpha, y the highest
  bool startOnEnable = true;
  float animationDuration = 1;
  float initDelay = 1;
  float secondsDelay = 1;
  engine::RoutineHandle blinkRoutine;

  void OnEnable() override;

  void StartBlink();
  void StopBlink();

 private:
  engine::Routine Blink(float delay);
  void SetAlpha(float alpha);
};
