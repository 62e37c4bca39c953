#pragma once
// The character's bullet: its first contact with a collider tagged "Enemy"
// damages that enemy's health and removes the bullet. Other contacts do nothing.

#include "engine/Component.h"

class PlayerBullet : public engine::Component {
 public:
  float damage = 0;

  void OnTriggerEnter(engine::Collider& other) override;
};
