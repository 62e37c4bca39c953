/*
 * Answers each input query from the current state of the on-screen controls, caching nothing
 * between calls.
 */
#include "core/MobileInput.h"

engine::Vector2 MobileInput::MoveVector() const {
  TouchControls* c = InputCanvas.get();
  return c ? c->JoystickDirection() : engine::Vector2(0, 0);
}

// Dragging up gives a negative pitch step, dragging right a positive yaw step.
engine::Vector2 MobileInput::LookVector() const {
  TouchControls* c = InputCanvas.get();
  // The axes swap places: a stored drag of (3, 2) comes out as (-2, 3), pitch first and yaw
  // second.
  return c ? engine::Vector2(-c->LookVector.y, c->LookVector.x) : engine::Vector2(0, 0);
}

bool MobileInput::JetPackActivate() const {
  TouchControls* c = InputCanvas.get();
  return c && c->JetpackPressed;
}

bool MobileInput::Attack() const {
  TouchControls* c = InputCanvas.get();
  return c && c->AttackPressed;
}

bool MobileInput::ShootActivate() const {
  TouchControls* c = InputCanvas.get();
  return c && c->ShootPressed;
}
