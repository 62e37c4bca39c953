/*
 * Carries out the state changes that the popup kinds share. Show filters the request, activates
 * the object and starts the derived ShowAnimation, while waking goes through ShowInstant.
 * ChangeStateTo closes a change, setting IsShowing before the event so that listeners read the new
 * state.
 */
#include "ui_kit/BasePopupUI.h"

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Time.h"

ENGINE_COMPONENT(UIPopups::BasePopupUI) {
  FIELD(OnShowed);
  FIELD(OnHided);
  FIELD(initialHided);
  FIELD(disableOnHide);
  FIELD(easeType);
  FIELD(animationTime);
  FIELD(useScaledTime);
}
UI_METHOD(UIPopups::BasePopupUI, Show);
UI_METHOD(UIPopups::BasePopupUI, ShowInstant);

namespace UIPopups {

void BasePopupUI::Awake() { ShowInstant(!initialHided); }

void BasePopupUI::Show(bool show) {
  if (Gone() || IsShowing == show) return;
  gameObject()->SetActive(true);
  if (showRoutine.IsRunning()) StopCoroutine(showRoutine);
  showRoutine = StartCoroutine(ShowAnimation(show));
}

void BasePopupUI::ChangeStateTo(bool newState) {
  IsShowing = newState;
  if (newState) {
    OnShowed.Invoke();
    return;
  }
  OnHided.Invoke();
  // An OnHided listener may have destroyed the popup, so Gone is asked again before the object is
  // used.
  if (disableOnHide && !Gone()) gameObject()->SetActive(false);
}

float BasePopupUI::FrameDuration() const {
  return useScaledTime ? engine::Time::deltaTime() : engine::Time::unscaledDeltaTime();
}

bool BasePopupUI::Gone() const {
  return !IsAlive() || IsDestroyRequested() || !gameObject() || gameObject()->IsDestroyRequested();
}

}  // namespace UIPopups
