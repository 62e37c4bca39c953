#pragma once
// Placed in a game scene: spawns the on-screen controls from their template and
// registers the touch input source over them, replacing the keyboard-and-mouse
// source for the rest of the run.

#include "engine/Component.h"
#include "engine/Resources.h"

class InitScript : public engine::Component {
 public:
  engine::Prefab canvas;  // the controls template, carrying MobileInputCanvas

  void Awake() override;
};
