/*
 * Holds the circles, their timing and the handle of the one running animation.
 */
#pragma once
// The looping wave circles shown while the microphone transmits.

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/tween/Ease.h"

namespace engine {
class CanvasGroup;
}

class RecordingWavesView : public engine::Component {
 public:
  // Started in list order; empty entries are allowed.
  std::vector<engine::Ref<engine::CanvasGroup>> circlesToAnimate;
  engine::Ref<engine::CanvasGroup> mainObject;
  float oneCircleDuration = 1;
  engine::Ease animationEase = engine::Ease::OutQuad;
  // Seconds between the starts of two neighbouring circles, also between the last and the first.
  float betweenCirclesDelay = 0.3f;
  float initAlpha = 1;
  float finalScale = 2;
  engine::RoutineHandle animationRoutine;

  void PlayAnimation();
  void StopAnimation();
  engine::Routine Animation();
  bool IsPlaying() const;
};
