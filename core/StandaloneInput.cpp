#include "core/StandaloneInput.h"

// Until the input layer exists this source reads nothing.
engine::Vector2 StandaloneInput::MoveVector() const { return {0, 0}; }
engine::Vector2 StandaloneInput::LookVector() const { return {0, 0}; }
bool StandaloneInput::JetPackActivate() const { return false; }
bool StandaloneInput::Attack() const { return false; }
bool StandaloneInput::ShootActivate() const { return false; }
