#pragma once
// Popups: a piece of interface shown and hidden at once or through a short
// eased animation. A popup is Hidden or Shown; IsShowing is the settled state
// and changes only when an animation ends or an instant change is applied,
// never when an animation starts. A show request during a show animation
// restarts it, a hide request during a show animation (or the reverse) is
// ignored, and the animation settles where it was going.
//
//   popup->Show(true);                      // animated; IsShowing turns true at the end
//   popup->OnShowed.AddListener([] { ... }, owner);
//   popup->ShowInstant(false);              // at once, OnHided before it returns
//
// Documents may bind calls to OnShowed / OnHided like a button's onClick, and a
// button may call "Show" / "ShowInstant" with an "arg" of true or false.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/ui/UIEvent.h"
#include "ui_kit/EasingFunctions.h"

namespace UIPopups {

class BasePopupUI : public engine::Component {
 public:
  // Whether the last completed change left the popup shown; written only by the popup.
  bool IsShowing = false;
  engine::UIEvent<> OnShowed;  // every time a show completes
  engine::UIEvent<> OnHided;   // every time a hide completes
  // The state applied at once when the object wakes: hidden when true.
  bool initialHided = true;
  // Deactivates the popup's own object when a hide completes.
  bool disableOnHide = true;
  EasingFunctions::Ease easeType = EasingFunctions::Ease::InOutQuad;
  float animationTime = 0.15f;  // seconds of one show or hide
  // Animations advance by the frame's scaled time (stopped by a time scale of 0)
  // or by its real time.
  bool useScaledTime = true;
  // The animation routine started last; never cleared, only replaced.
  engine::RoutineHandle showRoutine;

  // Applies ShowInstant(!initialHided). An override calls the base.
  void Awake() override;

  // An animated change towards show; returns at once and completes on a later
  // frame. Ignored while IsShowing already equals show, and on a destroyed popup.
  virtual void Show(bool show);
  // Applies the state at once, raising OnShowed or OnHided before it returns.
  // A running animation is not stopped: when it ends it applies its own end.
  virtual void ShowInstant(bool show) = 0;

 protected:
  // A new frame-stepped routine animating towards show; its first step runs
  // inside Show.
  virtual engine::Routine ShowAnimation(bool show) = 0;
  // The end of every change: the state, its event, and the deactivation of a
  // hidden popup when disableOnHide.
  void ChangeStateTo(bool newState);

  // For the kinds' animation loops.
  float FrameDuration() const;
  // Whether a step at elapsed seconds still interpolates; past animationTime
  // the end value is applied (at once for a time of 0 or less).
  bool AnimationRunning(float elapsed) const { return animationTime > 0 && elapsed <= animationTime; }
  // The popup or its object is destroyed (or about to be).
  bool Gone() const;
};

}  // namespace UIPopups
