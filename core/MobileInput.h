#pragma once
// The touch source over the on-screen controls of a game scene. The controls
// set and clear their flags and the look drag themselves; this source only
// reads them, so a flag reads true for as long as the controls hold it.
//
// The controls canvas (MobileInputCanvas, in combat/) derives from
// TouchControls, which holds what this source reads; core cannot see the
// canvas itself.

#include <memory>

#include "core/BaseInput.h"
#include "engine/Component.h"
#include "engine/Math.h"

class TouchControls : public engine::Component {
 public:
  bool JetpackPressed = false;  // held while the jet-pack button is down
  bool AttackPressed = false;   // the attack pulse
  bool ShootPressed = false;    // held while the shoot button is down
  // This frame's look drag: the pointer's movement of the frame times the frame time.
  engine::Vector2 LookVector{0, 0};

  // The movement joystick's direction, each component in -1..1.
  virtual engine::Vector2 JoystickDirection() const = 0;
};

class MobileInput : public BaseInput {
 public:
  explicit MobileInput(TouchControls* inputCanvas) : InputCanvas(inputCanvas) {}

  // The controls it reads; everything reads zero or false once they are gone.
  engine::Ref<TouchControls> InputCanvas;

  engine::Vector2 MoveVector() const override;
  engine::Vector2 LookVector() const override;
  bool JetPackActivate() const override;
  bool Attack() const override;
  bool ShootActivate() const override;
};
