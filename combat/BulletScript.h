#pragma once
// The enemies' bullet: its first contact with a collider tagged "Player"
// damages that character's health and removes the bullet. Other contacts do
// nothing (it flies on until its lifetime ends).

#include "engine/Component.h"

class BulletScript : public engine::Component {
 public:
  float damage = 0;

  void OnTriggerEnter(engine::Collider& other) override;
};
