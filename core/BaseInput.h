#pragma once
// The input source the character reads every fixed step and the camera every
// frame. Start-up registers the keyboard-and-mouse source; a game scene
// replaces it with the touch source over the on-screen controls.

#include "core/Services.h"
#include "engine/Math.h"

class BaseInput : public IService {
 public:
  // Each component in -1..1: x along the camera's right, y along its forward.
  virtual engine::Vector2 MoveVector() const = 0;
  // (vertical look movement negated, horizontal look movement).
  virtual engine::Vector2 LookVector() const = 0;
  virtual bool JetPackActivate() const = 0;
  virtual bool Attack() const = 0;
  virtual bool ShootActivate() const = 0;
};
