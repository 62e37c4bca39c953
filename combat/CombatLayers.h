#pragma once
// Object layers the combat code and the templates agree on. Enemy colliders
// sit on the enemy layer, which the radial power's mask selects; the playable
// characters sit on the player layer.

struct CombatLayers {
  static constexpr int Enemy = 8;
  static constexpr int Player = 9;
};
