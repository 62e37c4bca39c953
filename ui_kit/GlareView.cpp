/*
 * Runs the glare's blink as a chain of routines. StartBlink first stops a running blink, and each
 * Blink waits, raises and lowers the alpha, then starts its successor with secondsDelay. Enabling
 * resets the alpha to its lowest value even when startOnEnable is off.
 */
#include "ui_kit/GlareView.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "engine/Time.h"

ENGINE_COMPONENT(GlareView) {
  FIELD(glareObject);
  FIELD(minMaxAlpha);
  FIELD(startOnEnable);
  FIELD(animationDuration);
  FIELD(initDelay);
  FIELD(secondsDelay);
  METHOD(StartBlink);
  METHOD(StopBlink);
}

void GlareView::OnEnable() {
  StopBlink();
  if (startOnEnable) StartBlink();
}

void GlareView::StopBlink() {
  if (blinkRoutine.IsRunning()) StopCoroutine(blinkRoutine);
  SetAlpha(minMaxAlpha.x);
}

void GlareView::StartBlink() {
  StopBlink();
  blinkRoutine = StartCoroutine(Blink(initDelay));
}

void GlareView::SetAlpha(float alpha) {
  if (glareObject) glareObject->alpha = alpha;
}

engine::Routine GlareView::Blink(float delay) {
  co_await engine::WaitForSeconds(delay);
  const float half = animationDuration * 0.5f;
  const float low = minMaxAlpha.x, high = minMaxAlpha.y;
  float elapsed = 0;
  while (elapsed < half) {
    elapsed += engine::Time::deltaTime();
    // The clamp absorbs the frame that overshoots: with half = 0.5 and elapsed = 0.52 the factor
    // is 1 and the alpha lands on high.
    SetAlpha(low + (high - low) * std::clamp(elapsed / half, 0.f, 1.f));
    co_await engine::NextFrame();
  }
  elapsed = 0;
  while (elapsed < half) {
    elapsed += engine::Time::deltaTime();
    SetAlpha(high + (low - high) * std::clamp(elapsed / half, 0.f, 1.f));
    co_await engine::NextFrame();
  }
  // Storing the new handle lets StopBlink reach the cycle that is now running.
  blinkRoutine = StartCoroutine(Blink(secondsDelay));
}
