#pragma once
// Keyboard and mouse, through the engine's named axes and keys.

#include "core/BaseInput.h"

class StandaloneInput : public BaseInput {
 public:
  engine::Vector2 MoveVector() const override;
  engine::Vector2 LookVector() const override;
  bool JetPackActivate() const override;
  bool Attack() const override;
  bool ShootActivate() const override;
};
