/*
 * Switches a button between normal and loading: SetLoading finds the control on its own object
 * when none is set, keeps it for later calls, and skips whatever control or face is absent.
 */
#include "ui_kit/LoadingIndicatorButton.h"

#include "engine/Reflection.h"
#include "engine/ui/UIEvent.h"

ENGINE_COMPONENT(LoadingIndicatorButton) {
  FIELD(selectable);
  FIELD(changeViewOnLoading);
  FIELD(defaultViewObject);
  FIELD(inLoadingViewObject);
}
UI_METHOD(LoadingIndicatorButton, SetLoading);

void LoadingIndicatorButton::SetLoading(bool isLoading) {
  if (!selectable) selectable = GetComponent<engine::Selectable>();
  if (selectable) selectable->SetInteractable(!isLoading);
  if (!changeViewOnLoading) return;
  if (defaultViewObject) defaultViewObject->SetActive(!isLoading);
  if (inLoadingViewObject) inLoadingViewObject->SetActive(isLoading);
}
