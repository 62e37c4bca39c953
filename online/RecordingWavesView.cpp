/*
 * Plays an endless wave of circles that grow and fade in turn, driven by one coroutine whose
 * handle also answers IsPlaying(). Stopping ends the coroutine and then the tweens it started.
 */
#include "online/RecordingWavesView.h"

#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"

ENGINE_COMPONENT(RecordingWavesView) {
  FIELD(circlesToAnimate);
  FIELD(mainObject);
  FIELD(oneCircleDuration);
  FIELD(animationEase);
  FIELD(betweenCirclesDelay);
  FIELD(initAlpha);
  FIELD(finalScale);
  METHOD(PlayAnimation);
  METHOD(StopAnimation);
}

bool RecordingWavesView::IsPlaying() const { return animationRoutine.IsRunning(); }

void RecordingWavesView::PlayAnimation() {
  // A running loop is ended first, so two never drive the same circles.
  if (animationRoutine.IsRunning()) StopCoroutine(animationRoutine);
  animationRoutine = StartCoroutine(Animation());
}

engine::Routine RecordingWavesView::Animation() {
  // Loops until stopped: each pass starts the circles one after the other.
  while (true) {
    bool any = false;
    for (const auto& ref : circlesToAnimate) {
      engine::CanvasGroup* circle = ref.get();
      if (circle) {
        any = true;
        circle->alpha = initAlpha;
        circle->transform()->localScale = engine::Vector3(1, 1, 1);
        engine::tween::Fade(circle, 0, oneCircleDuration).SetEase(animationEase);
        engine::tween::Scale(circle->transform(), finalScale, oneCircleDuration).SetEase(animationEase);
      }
      if (engine::CanvasGroup* main = mainObject.get()) main->alpha = 1;
      // Empty entries wait too and leave a gap. Four circles at 0.3 s make a pass of 1.2 s, so a 1
      // s tween ends before its circle's next turn.
      co_await engine::WaitForSeconds(betweenCirclesDelay);
    }
    // Without this wait an empty list would loop forever inside one frame.
    if (!any) co_await engine::NextFrame();
  }
}

void RecordingWavesView::StopAnimation() {
  if (animationRoutine.IsRunning()) StopCoroutine(animationRoutine);
  for (const auto& ref : circlesToAnimate) {
    engine::CanvasGroup* circle = ref.get();
    if (!circle) continue;
    // Killed before the reset, or a running tween would overwrite the scale.
    engine::tween::Kill(circle);
    engine::tween::Kill(circle->transform());
    circle->transform()->localScale = engine::Vector3(1, 1, 1);
  }
  if (engine::CanvasGroup* main = mainObject.get()) main->alpha = 0;
}
