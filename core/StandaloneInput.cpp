/*
 * Answers the game's movement, look and action queries from the engine's input state, read afresh
 * on each call.
 */
#include "core/StandaloneInput.h"

#include "engine/input/Input.h"

using engine::Input;
using engine::KeyCode;

// Horizontal goes to x and Vertical to y; in LookVector the x part is the pitch, taken from Mouse
// Y.
engine::Vector2 StandaloneInput::MoveVector() const {
  return {Input::GetAxis("Horizontal"), Input::GetAxis("Vertical")};
}

// Moving the mouse up turns the view up: a negative pitch step.
engine::Vector2 StandaloneInput::LookVector() const { return {-Input::GetAxis("Mouse Y"), Input::GetAxis("Mouse X")}; }

bool StandaloneInput::JetPackActivate() const { return Input::GetKeyDown(KeyCode::Space); }
bool StandaloneInput::Attack() const { return Input::GetKeyDown(KeyCode::Mouse0); }
bool StandaloneInput::ShootActivate() const { return Input::GetKeyDown(KeyCode::Mouse1); }
