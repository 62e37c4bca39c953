#pragma once
// The toast banner: Notify slides it in from hidedAnchoredPos to
// showedAnchoredPos, keeps it there for secondsStay and slides it out again.
// IsShowing is true from the start of a toast until its slide-out has
// completed; a message that arrives meanwhile is dropped (not queued).

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

class NotificationView : public engine::Component {
 public:
  bool IsShowing = false;
  engine::Ref<engine::Text> notifyText;  // the message label
  engine::Vector2 showedAnchoredPos{0, 0};
  engine::Vector2 hidedAnchoredPos{0, 0};
  float secondsForShow = 0.3f;
  float secondsStay = 2;
  float secondsForHide = 0.3f;
  engine::Ease animationEase = engine::Ease::OutQuad;
  // The banner's own rectangle, taken when the object wakes.
  engine::Ref<engine::RectTransform> rect;

  void Awake() override;
  void Start() override;
  // A banner switched off mid-toast would otherwise stay "showing" for good
  // and drop every later message: it returns to hidden and idle.
  void OnDisable() override;

  // Shows a toast and returns at once; dropped while a toast shows.
  void Notify(std::string message);

 private:
  engine::Routine ShowToast();
};
