/*
 * Shows one toast at a time by sliding the banner with tweens. Notify sets the text and starts
 * ShowToast, which slides in, waits, and starts the slide-out. IsShowing guards the whole run and
 * is cleared by the slide-out's completion, by a missing rectangle or by OnDisable.
 */
#include "ui_kit/NotificationView.h"

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIEvent.h"

ENGINE_COMPONENT(NotificationView) {
  FIELD(notifyText);
  FIELD(showedAnchoredPos);
  FIELD(hidedAnchoredPos);
  FIELD(secondsForShow);
  FIELD(secondsStay);
  FIELD(secondsForHide);
  FIELD(animationEase);
}
UI_METHOD(NotificationView, Notify);

void NotificationView::Awake() { rect = GetComponent<engine::RectTransform>(); }

void NotificationView::Start() {
  if (rect) rect->anchoredPosition = hidedAnchoredPos;
}

void NotificationView::OnDisable() {
  if (!IsShowing) return;
  if (rect) {
    // Killed first, so that a slide still in progress cannot move the banner away from the hidden
    // position set next.
    engine::tween::Kill(rect.get());
    rect->anchoredPosition = hidedAnchoredPos;
  }
  IsShowing = false;
}

void NotificationView::Notify(std::string message) {
  if (IsShowing) return;
  if (notifyText) notifyText->text = std::move(message);
  StartCoroutine(ShowToast());
}

engine::Routine NotificationView::ShowToast() {
  IsShowing = true;
  if (rect) engine::tween::AnchorPos(rect.get(), showedAnchoredPos, secondsForShow).SetEase(animationEase).DieWith(this);
  // The tween runs alongside this wait, so the slide-in time is included: 0.3 + 2 = 2.3 seconds by
  // default.
  co_await engine::WaitForSeconds(secondsForShow + secondsStay);
  if (!rect) {
    IsShowing = false;
    co_return;
  }
  engine::Ref<NotificationView> self(this);
  engine::tween::AnchorPos(rect.get(), hidedAnchoredPos, secondsForHide)
      .SetEase(animationEase)
      .DieWith(this)
      .OnComplete([self] {
        if (NotificationView* view = self.get()) view->IsShowing = false;
      });
}
